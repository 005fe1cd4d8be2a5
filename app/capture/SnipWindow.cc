#include "app/capture/SnipWindow.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "app/capture/MouseEventProtocol.h"
#include "app/capture/SnipManager.h"
#include "app/kit/AppLog.h"
#include "app/kit/BXKUtils.h"

namespace {

// A Wayland client places no window and stacks none above the others: a
// panel is a full-screen window on its screen, and takes the keyboard as the
// compositor activates it.
Qt::WindowFlags panelFlags() {
  if (BXKUtils::isWaylandSession()) return Qt::Window | Qt::FramelessWindowHint;
  return Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
         Qt::X11BypassWindowManagerHint;
}

QScreen* screenWithFrame(const QRect& frame) {
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen->geometry() == frame) return screen;
  }
  return nullptr;
}

}  // namespace

SnipWindow::SnipWindow(const QRect& contentRect) : QWidget(nullptr, panelFlags()) {
  setMouseTracking(true);
  setGeometry(contentRect);
  if (!BXKUtils::isWaylandSession()) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    return;
  }
  create();
  if (QScreen* const screen = screenWithFrame(contentRect)) windowHandle()->setScreen(screen);
}

void SnipWindow::setMouseDelegate(MouseEventProtocol* delegate, QObject* owner) {
  mouseDelegate_ = delegate;
  mouseDelegateOwner_ = owner;
}

MouseEventProtocol* SnipWindow::delegate() const {
  return mouseDelegateOwner_ ? mouseDelegate_ : nullptr;
}

void SnipWindow::setBackgroundImage(const QImage& image) {
  background_ = image;
  update();
}

void SnipWindow::paintEvent(QPaintEvent* /*event*/) {
  if (background_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(rect(), background_);
}

void SnipWindow::showAndMakeKey() {
  if (BXKUtils::isWaylandSession()) {
    showFullScreen();
  } else {
    show();
  }
  raise();
  // Keys come through the grab; the app itself is not activated.
  grabKeyboard();
}

void SnipWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (MouseEventProtocol* const target = delegate()) target->mouseDown(*event);
}

void SnipWindow::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void SnipWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (MouseEventProtocol* const target = delegate()) target->mouseUp(*event);
}

void SnipWindow::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) {
    if (MouseEventProtocol* const target = delegate()) target->mouseDragged(*event);
    return;
  }
  // The key panel hears every move, wherever the pointer is, so that it can
  // hand the highlight over to the screen under the pointer.
  auto* const key = qobject_cast<SnipWindow*>(QWidget::keyboardGrabber());
  if (MouseEventProtocol* const target = (key != nullptr ? key : this)->delegate()) {
    target->mouseMoved(*event);
  }
}

void SnipWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Escape) {
    QWidget::keyPressEvent(event);
    return;
  }
  qCInfo(appLog, "capture: escape");
  hide();
  SnipManager::sharedManager()->endCapture();
}
