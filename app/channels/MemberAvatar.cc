/*
 * Gives a label a drawn initial at once and then, if the user has a usable address, the downloaded
 * picture. A malformed or relative address counts as none.
 */
#include "app/channels/MemberAvatar.h"

#include <QLabel>
#include <QPixmap>
#include <QPointer>

#include "app/channels/AvatarInitials.h"
#include "app/kit/BXKWebImageManager.h"
#include "cocoa/BXCUser.h"

std::optional<QUrl> MemberAvatar::urlOf(const BXCUser& user, BXCSize size, double scale) {
  const std::optional<std::string> address = user.headerURLWithViewSize(size, scale);
  if (!address) return std::nullopt;
  const QUrl url(QString::fromStdString(*address), QUrl::StrictMode);
  if (!url.isValid() || url.isRelative()) return std::nullopt;
  return url;
}

void MemberAvatar::load(const BXCUser& user, BXCSize size, double scale, QLabel* avatarView) {
  if (!avatarView) return;
  avatarView->setPixmap(
      AvatarInitials::picture(user, QSizeF(size.width, size.height).toSize(), scale));
  const std::optional<QUrl> url = urlOf(user, size, scale);
  if (!url) return;
  const QPointer<QLabel> view(avatarView);
  // The loader is asked for device pixels: a view of 32 by 32 at scale 2 requests 64 by 64.
  BXKWebImageManager::sharedManager().downloadImageWithURL(
      *url, QSizeF(size.width * scale, size.height * scale).toSize(), [view](const QImage& image) {
        // A null image leaves the initial in place.
        if (view && !image.isNull()) view->setPixmap(QPixmap::fromImage(image));
      });
}
