/*
 * Paints the one current image of a button and swaps it as the pointer and the selection change.
 * Swaps go through the one-argument `setImage`, which stores the image, tells the layout that the
 * size hint may differ and repaints; the per-state images are sources for it. Clicks from the
 * mouse and the keyboard end in Qt's `clicked` signal, which runs the stored action.
 */
#include "app/kit/Views/BXKButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "app/kit/Views/BXKFocusRing.h"

BXKButton::BXKButton(QWidget* parent) : QAbstractButton(parent) {
  // Tab reaches the button; a click leaves the keyboard where it was.
  setFocusPolicy(Qt::TabFocus);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (action_) action_();
  });
}

void BXKButton::setImage(const QPixmap& image) {
  image_ = image;
  if (normalImage_.isNull()) normalImage_ = image_;
  updateGeometry();
  update();
}

void BXKButton::setImage(const QPixmap& image, BXKControlState state) {
  if ((state & BXKControlStateNormal) != 0) {
    normalImage_ = image;
    setImage(normalImage_);
  }
  // These are stored without being shown: a new selected image on a selected button appears at the
  // next swap to it.
  if ((state & BXKControlStateHighlighted) != 0) alternateImage_ = image;
  if ((state & BXKControlStateDisabled) != 0) disabledImage_ = image;
  if ((state & BXKControlStateSelected) != 0) selectedImage_ = image;
  if ((state & BXKControlStateHovered) != 0) hoveredImage_ = image;
}

void BXKButton::setSelected(bool selected) {
  selected_ = selected;
  if (isCheckable()) setChecked(selected);
  setImage(selected_ ? selectedImage_ : normalImage_);
}

void BXKButton::setToggle(bool toggle) {
  // Qt clears the check when this is set, and ignores `setChecked` on a button that is not
  // checkable, so the selection is copied over afterwards.
  setCheckable(toggle);
  if (toggle) setChecked(selected_);
}

void BXKButton::addTarget(std::function<void()> action) { action_ = std::move(action); }

QSize BXKButton::sizeHint() const {
  // In device-independent pixels: an image of 40x40 pixels at a ratio of 2 asks for 20x20.
  return image_.isNull() ? QSize() : image_.deviceIndependentSize().toSize();
}

// The image keeps its size, shrunk only to fit, and sits in the middle.
void BXKButton::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  if (hasFocus()) BXKFocusRing::paint(painter, rect(), palette());
  if (image_.isNull()) return;
  // An image of 48x24 in a 24x24 button is scaled to 24x12 and drawn from y = 6.
  QSizeF shown = image_.deviceIndependentSize();
  if (shown.width() > width() || shown.height() > height()) {
    shown.scale(QSizeF(size()), Qt::KeepAspectRatio);
  }
  if (shown.isEmpty()) return;
  QRectF target(QPointF(), shown);
  target.moveCenter(QRectF(rect()).center());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(target, image_, QRectF(image_.rect()));
}

// Space clicks as with every button; Return and Enter do too.
void BXKButton::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void BXKButton::enterEvent(QEnterEvent* event) {
  if (!selected_ && !hoveredImage_.isNull()) setImage(hoveredImage_);
  QAbstractButton::enterEvent(event);
}

void BXKButton::leaveEvent(QEvent* event) {
  if (!selected_ && !normalImage_.isNull()) setImage(normalImage_);
  QAbstractButton::leaveEvent(event);
}

void BXKButton::mousePressEvent(QMouseEvent* event) {
  QAbstractButton::mousePressEvent(event);
  if (event->button() == Qt::LeftButton) highlight();
}

void BXKButton::mouseReleaseEvent(QMouseEvent* event) {
  // The image is swapped before the base class handles the release, as that emits `clicked`: an
  // image the action picks, say through `setSelected`, must be the last one set.
  if (event->button() == Qt::LeftButton) {
    if (selected_) {
      setImage(selectedImage_);
    } else {
      setImage(hoveredImage_.isNull() ? normalImage_ : hoveredImage_);
    }
  }
  QAbstractButton::mouseReleaseEvent(event);
}

// The pressed look is the alternate image, selected or not.
void BXKButton::highlight() {
  if (!alternateImage_.isNull()) setImage(alternateImage_);
}
