/*
 * Fills a label with a user's avatar in up to two steps: the initials picture is drawn at once,
 * and a downloaded header image replaces it if one arrives. Both go through the same rounding
 * helper, so the label keeps one size and corner shape throughout.
 */
#include "app/files/FileAvatar.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "app/channels/AvatarInitials.h"
#include "app/kit/BXKUtils.h"
#include "app/kit/BXKWebImageManager.h"
#include "app/kit/Constants.h"
#include "cocoa/BXCUser.h"

namespace {

QPixmap rounded(const QImage& image) {
  QPixmap result(FileAvatar::kSide, FileAvatar::kSide);
  // A new pixmap starts with undefined pixels; this fill is what keeps the corners outside the
  // clip path transparent.
  result.fill(Qt::transparent);
  QPainter painter(&result);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(result.rect(), mediumCornerRadius(), mediumCornerRadius());
  painter.setClipPath(clip);
  painter.drawImage(result.rect(), image);
  return result;
}

// Shown for writers the cache does not know.
QImage placeholder() {
  QImage image(FileAvatar::kSide, FileAvatar::kSide, QImage::Format_RGB32);
  image.fill(QColor(0xDD, 0xE1, 0xE5));
  return image;
}

}  // namespace

void FileAvatar::loadInto(QLabel* label, const std::shared_ptr<BXCUser>& user) {
  if (!label) return;
  if (!user) return label->setPixmap(rounded(placeholder()));
  label->setPixmap(rounded(
      AvatarInitials::picture(*user, QSize(kSide, kSide), BXKUtils::screenScale()).toImage()));
  // The view size stays 40 x 40 while the download size is multiplied by the scale: at scale 2 it
  // is 80 x 80.
  const auto address = user->headerURLWithViewSize(BXCSize{kSide, kSide}, BXKUtils::screenScale());
  if (!address || address->empty()) return;
  const QPointer<QLabel> target(label);
  BXKWebImageManager::sharedManager().downloadImageWithURL(
      QUrl(QString::fromStdString(*address)), QSize(kSide, kSide) * BXKUtils::screenScale(),
      [target](const QImage& image) {
        // A null image leaves the initials in place.
        if (target && !image.isNull()) target->setPixmap(rounded(image));
      });
}
