#include "app/kit/ViewController/WindowController.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "app/kit/Accessibility.h"
#include "app/kit/BXKUtils.h"
#include "app/kit/FrameBeside.h"
#include "app/kit/ViewController/DrawnWindowTitle.h"
#include "app/kit/ViewController/InWindowSheet.h"
#include "app/kit/ViewController/SheetFrame.h"
#include "app/kit/Views/BXKTableRowView.h"
#include "app/kit/WindowManagerCheck.h"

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
  if (parentWindow) {
    window->setWindowModality(Qt::WindowModal);
    // A sheet reads as the dialog it is, named by its title, not as a filler.
    bxk::setDialog(*window);
  }
  return window.release();
}

bool insideListRow(const QWidget& widget) {
  for (const QWidget* outer = widget.parentWidget(); outer; outer = outer->parentWidget()) {
    if (qobject_cast<const BXKTableRowView*>(outer)) return true;
  }
  return false;
}

// A sheet's push buttons along a row take Tab in the order they show, left to
// right, wherever the first of them stood in the chain. Those inside a
// list's rows keep the list's order, right after the list: the sheet is not
// laid out yet, and the rows move as the list scrolls.
void orderButtonsAsShown(QWidget& content) {
  std::vector<QPushButton*> buttons;
  for (QWidget* widget = content.nextInFocusChain(); widget && widget != &content;
       widget = widget->nextInFocusChain()) {
    auto* const button = qobject_cast<QPushButton*>(widget);
    if (button && content.isAncestorOf(button) && button->focusPolicy() != Qt::NoFocus &&
        !insideListRow(*button))
      buttons.push_back(button);
  }
  const auto place = [&content](const QWidget* button) {
    const QRect frame(button->mapTo(&content, QPoint(0, 0)), button->size());
    return std::pair(frame.center().y() / std::max(1, frame.height()), frame.x());
  };
  std::vector<QPushButton*> shown = buttons;
  std::stable_sort(shown.begin(), shown.end(),
                   [&place](const QWidget* a, const QWidget* b) { return place(a) < place(b); });
  if (shown == buttons) return;
  for (size_t i = 1; i < shown.size(); ++i) QWidget::setTabOrder(shown[i - 1], shown[i]);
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
    : content_(std::move(content)),
      parentWindow_(parentWindow),
      sheet_(inWindowSheetOver(parentWindow)) {
  window_ = sheet_ ? sheet_->panel() : makeWindow(parentWindow);
  // Without a window manager a sheet would have no edge at all, nor title.
  framed_ = parentWindow && !sheet_;
  if (framed_) bxk::keepRoomForSheetFrame(*window_);
  if (framed_ && bxk::noWindowManager()) DrawnWindowTitle::addTo(*window_);
  if (content_) {
    window_->setWindowTitle(content_->view()->windowTitle());
    content_->fillWindow(*window_);
    if (framed_) window_->resize(window_->size().grownBy(window_->contentsMargins()));
    if (parentWindow) orderButtonsAsShown(*content_->view());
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
  if (!window_->isVisible()) rememberOpener();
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
  window_->move(bxk::keptInside(frame, available).topLeft());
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
  } else if (watched == window_ && event->type() == QEvent::Paint && framed_) {
    bxk::drawSheetFrame(*window_);
  }
  return QObject::eventFilter(watched, event);
}

// The control the keyboard was on as the window opened: for a sheet, the
// one of the window under it, should another window (a file chooser) have
// the keyboard; for a window of its own (opened from a menu), the control
// of whichever window had it.
void WindowController::rememberOpener() {
  QWidget* const focus = QApplication::focusWidget();
  if (!parentWindow_) {
    opener_ = focus && focus->window() != window_ ? focus : nullptr;
    return;
  }
  opener_ = focus && focus->window() == parentWindow_ ? focus : parentWindow_->focusWidget();
}

// Every sheet and window gives the keyboard back to the control that opened
// it: a sheet in a window of its own (X11) as drawn inside its window
// (Wayland), and a window opened from another's control.
void WindowController::giveKeyboardBack() {
  const QPointer<QWidget> opener = std::exchange(opener_, nullptr);
  if (!opener || !opener->isVisible() || !opener->isEnabled()) return;
  opener->setFocus(Qt::OtherFocusReason);
  const QWidget* const active = QApplication::activeWindow();
  if (!sheet_ && (!active || active == window_)) opener->window()->activateWindow();
}

void WindowController::windowDidClose() {
  giveKeyboardBack();
  if (move(shared_from_this(), shownControllers(), closedControllers())) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), &releaseClosed, Qt::QueuedConnection);
  }
  if (closeHook_) closeHook_();
  // A copy: the hook may replace itself.
  if (const std::function<void()> hook = anyWindowCloseHook()) hook();
}
