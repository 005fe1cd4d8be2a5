/*
 * Picks the icon for a file type: the given extension first, then the one in the file name, then
 * the default image.
 */
#include "app/chat/FileTypeImage.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "app/kit/BXKImage.h"

namespace {

const QString kPrefix = QStringLiteral("file_type_");

// Outside text never reaches a resource path unless it looks like an extension.
bool hasImage(const QString& extension) {
  // Dots and slashes do not match, so the text cannot lead out of the images folder.
  static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_+-]{1,16}$"));
  return safe.match(extension).hasMatch() &&
         QFile::exists(QStringLiteral(":/images/") + kPrefix + extension + QStringLiteral(".png"));
}

}  // namespace

QString FileTypeImage::nameForFile(const QString& ext, const QString& fileName) {
  if (hasImage(ext)) return kPrefix + ext;
  // Only the part after the last dot: "a.tar.gz" gives "gz".
  const QString nameExtension = QFileInfo(fileName).suffix();
  if (hasImage(nameExtension)) return kPrefix + nameExtension;
  return kPrefix + QStringLiteral("default");
}

QPixmap FileTypeImage::imageForFile(const QString& ext, const QString& fileName) {
  return BXKImage::named(nameForFile(ext, fileName));
}
