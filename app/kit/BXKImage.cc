/*
 * Turns a bare name into a resource path and loads it.
 */
#include "app/kit/BXKImage.h"

QPixmap BXKImage::named(const QString& name) {
  QPixmap image;
  if (!image.load(QStringLiteral(":/images/%1.png").arg(name))) {
    qWarning("no image named %s", qPrintable(name));
  }
  return image;
}
