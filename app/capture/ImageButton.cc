/*
 * Shows a stored picture and runs the action, if one is set, on a press of any mouse button.
 */
#include "app/capture/ImageButton.h"

#include <QMouseEvent>

ImageButton::ImageButton(QWidget* parent) : QLabel(parent) { setAlignment(Qt::AlignCenter); }

void ImageButton::setImage(const QPixmap& image) {
  image_ = image;
  setPixmap(image);
}

void ImageButton::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (action_) action_(*this);
}
