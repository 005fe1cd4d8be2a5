#include "app/kit/ViewController/WindowController.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "app/kit/BXKUtils.h"
#include "app/kit/ViewController/InWindowSheet.h"

namespace {

using Controllers = std::vector<std::shared_ptr<WindowController>>;

Controllers& shownControllers() {
  static Controllers controllers;
  return controllers;
}

// Closed windows are let go of a loop turn later: a screen may close its own
// window and still have code of its own on the stack.
Controllers& closedControllers() {
  static Controllers controllers;
  return controllers;
}

// Moves `controller` from one list to the other; false when it was not in `from`.
bool move(const std::shared_ptr<WindowController>& controller, Controllers& from, Controllers& to) {
  const auto found = std::find(from.begin(), from.end(), controller);
  if (found == from.end()) return false;
  to.push_back(std::move(*found));
  from.erase(found);
  return true;
}

std::function<void()>& anyWindowCloseHook() {
  static std::function<void()> hook;
  return hook;
}

// A Wayland client cannot place a window of its own, and the compositor
// opens a dialog wherever it likes, not over its parent.
std::unique_ptr<InWindowSheet> inWindowSheetOver(QWidget* parentWindow) {
  if (!parentWindow || !BXKUtils::isWaylandSession()) return nullptr;
  return std::make_unique<InWindowSheet>(*parentWindow);
}

QWidget* makeWindow(QWidget* parentWindow) {
  auto window = std::make_unique<QWidget>(parentWindow, parentWindow ? Qt::Dialog : Qt::Window);
  if (parentWindow) window->setWindowModality(Qt::WindowModal);
  return window.release();
}

void releaseClosed() {
  const Controllers released = std::exchange(closedControllers(), {});
  Q_UNUSED(released);
}

}  // namespace

std::shared_ptr<WindowController> WindowController::create(
    std::unique_ptr<ViewController> content) {
  return adopt(
      std::shared_ptr<WindowController>(new WindowController(std::move(content), nullptr)));
}

std::shared_ptr<WindowController> WindowController::createSheet(
    std::unique_ptr<ViewController> content, QWidget* parentWindow) {
  return adopt(
      std::shared_ptr<WindowController>(new WindowController(std::move(content), parentWindow)));
}

std::shared_ptr<WindowController> WindowController::adopt(
    std::shared_ptr<WindowController> controller) {
  if (controller->content_) controller->content_->setWindowController(controller);
  return controller;
}

void WindowController::closeAll() {
  const Controllers shown = std::exchange(shownControllers(), {});
  for (const std::shared_ptr<WindowController>& controller : shown) controller->close();
  closedControllers().clear();
}

std::vector<std::shared_ptr<WindowController>> WindowController::openControllers() {
  return shownControllers();
}

WindowController::WindowController(std::unique_ptr<ViewController> content, QWidget* parentWindow)
    : content_(std::move(content)), sheet_(inWindowSheetOver(parentWindow)) {
  window_ = sheet_ ? sheet_->panel() : makeWindow(parentWindow);
  if (content_) {
    window_->setWindowTitle(content_->view()->windowTitle());
    content_->fillWindow(*window_);
  }
  window_->installEventFilter(this);
}

WindowController::~WindowController() { delete window_.data(); }

QWidget* WindowController::window() const { return window_.data(); }

ViewController* WindowController::contentViewController() const { return content_.get(); }

void WindowController::showWindow() {
  if (!window_) return;
  const std::shared_ptr<WindowController> self = shared_from_this();
  Controllers& shown = shownControllers();
  if (!move(self, closedControllers(), shown) &&
      std::find(shown.begin(), shown.end(), self) == shown.end()) {
    shown.push_back(self);
  }
  if (sheet_) {
    sheet_->present();
    return;
  }
  if (!placed_) centreOverAnchor();
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void WindowController::setPlacementAnchor(QWidget* anchorWindow) { anchor_ = anchorWindow; }

// Without a window manager a new window would open at the screen's corner;
// with one, wherever it likes. Centred over the anchor's window, else on the
// screen that holds the pointer, and kept on that screen.
void WindowController::centreOverAnchor() {
  placed_ = true;
  const QScreen* screen = anchor_ ? anchor_->screen() : QGuiApplication::screenAt(QCursor::pos());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect available = screen->availableGeometry();
  QRect frame(QPoint(0, 0), window_->size());
  frame.moveCenter(anchor_ ? anchor_->frameGeometry().center() : available.center());
  frame.moveLeft(
      std::max(available.left(), std::min(frame.left(), available.right() - frame.width() + 1)));
  frame.moveTop(
      std::max(available.top(), std::min(frame.top(), available.bottom() - frame.height() + 1)));
  window_->move(frame.topLeft());
}

void WindowController::close() {
  if (window_) window_->close();
}

void WindowController::setCloseHook(std::function<void()> hook) { closeHook_ = std::move(hook); }

void WindowController::setAnyWindowCloseHook(std::function<void()> hook) {
  anyWindowCloseHook() = std::move(hook);
}

bool WindowController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Close && event->isAccepted()) {
    windowDidClose();
  }
  return QObject::eventFilter(watched, event);
}

void WindowController::windowDidClose() {
  if (move(shared_from_this(), shownControllers(), closedControllers())) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), &releaseClosed, Qt::QueuedConnection);
  }
  if (closeHook_) closeHook_();
  // A copy: the hook may replace itself.
  if (const std::function<void()> hook = anyWindowCloseHook()) hook();
}
