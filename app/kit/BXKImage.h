#ifndef BRIXO_APP_KIT_BXK_IMAGE_H_
#define BRIXO_APP_KIT_BXK_IMAGE_H_

#include <QPixmap>
#include <QString>

// The app's bundled pictures.
class BXKImage {
 public:
  // The picture :/images/<name>.png; a null pixmap (logged) when there is none.
  static QPixmap named(const QString& name);
};

#endif  // BRIXO_APP_KIT_BXK_IMAGE_H_
