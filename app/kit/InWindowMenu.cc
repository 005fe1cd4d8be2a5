/*
 * Shows a QMenu as a child widget inside its opener's window instead of as a popup window. open()
 * hands the menu to the window, attaches a watcher, places it and gives it the keyboard. From then
 * on the watcher's event filter decides: a chosen entry, a click outside, or the window resizing
 * or losing activation hides the menu. Hiding leads to closed(), which takes the filters off,
 * returns the focus and schedules the deletion of menu and watcher together.
 */
#include "app/kit/InWindowMenu.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QRect>
#include <QWidget>
#include <algorithm>
#include <utility>

// The returned menu belongs to the window and is deleted after it hides, so a caller that keeps it
// needs a QPointer.
QMenu* InWindowMenu::open(std::unique_ptr<QMenu> menu, QWidget& opener, const QRect& beside,
                          Run run) {
  QWidget& window = *opener.window();
  // Qt::Widget drops the popup flag, which makes the menu an ordinary child. The window owns it
  // from here, so the unique_ptr lets go below.
  menu->setParent(&window, Qt::Widget);
  menu->setWindowTitle(opener.accessibleName());
  QMenu& shown = *menu.release();
  // Lives as the menu's child, and goes with it.
  auto* const watch = new InWindowMenu(shown, opener, std::move(run));
  watch->place(beside);
  shown.raise();
  shown.show();
  shown.setFocus(Qt::PopupFocusReason);
  // The first entry that can be used becomes active, so Return has something to choose at once.
  for (QAction* const action : shown.actions()) {
    if (action->isSeparator() || !action->isEnabled() || !action->isVisible()) continue;
    shown.setActiveAction(action);
    break;
  }
  return &shown;
}

QMenu* InWindowMenu::openForContext(std::unique_ptr<QMenu> menu, QWidget& field,
                                    const QContextMenuEvent& event, Run run) {
  // The keyboard gives no mouse point, so the menu opens at the text cursor; a click gives an
  // empty rectangle, which puts the menu's corner right at the pointer.
  const QRect beside = event.reason() == QContextMenuEvent::Keyboard
                           ? field.inputMethodQuery(Qt::ImCursorRectangle).toRect()
                           : QRect(field.mapFromGlobal(event.globalPos()), QSize(0, 0));
  return open(std::move(menu), field, beside, std::move(run));
}

InWindowMenu::InWindowMenu(QMenu& menu, QWidget& opener, Run run)
    : QObject(&menu),
      menu_(menu),
      opener_(&opener),
      window_(opener.window()),
      run_(std::move(run)) {
  menu_.installEventFilter(this);
  window_->installEventFilter(this);
  // Clicks on other widgets reach neither the menu's nor the window's filter; only the
  // application's sees them.
  qApp->installEventFilter(this);
  // Its entries act on the opener.
  connect(&opener, &QObject::destroyed, &menu_, &QWidget::hide);
}

InWindowMenu::~InWindowMenu() {
  if (QCoreApplication* const app = QCoreApplication::instance()) app->removeEventFilter(this);
  if (window_) window_->removeEventFilter(this);
}

void InWindowMenu::place(const QRect& beside) {
  const QRect room = window_->rect();
  // `beside` is in the opener's coordinates, while the menu is placed in the window's.
  const QRect from(opener_->mapTo(window_, beside.topLeft()), beside.size());
  const QSize size = menu_.sizeHint().boundedTo(room.size());
  QRect placed(QPoint(from.left(), from.top() + from.height()), size);
  // In a window 400 high, an opener at 360 that is 30 high puts a 100 high menu at 390 to 489,
  // past 399; it moves to 260 to 359, just above the opener.
  if (placed.bottom() > room.bottom()) placed.moveBottom(from.top() - 1);
  placed.moveBottom(std::min(placed.bottom(), room.bottom()));
  placed.moveTop(std::max(placed.top(), room.top()));
  placed.moveRight(std::min(placed.right(), room.right()));
  placed.moveLeft(std::max(placed.left(), room.left()));
  menu_.setGeometry(placed);
}

bool InWindowMenu::outsideMenu(QObject* watched) const {
  // A click arrives first at the QWindow, which is no widget. Counting that as outside would close
  // the menu on a click on its own entries.
  if (!watched->isWidgetType()) return false;
  const auto* const widget = static_cast<const QWidget*>(watched);
  return widget != &menu_ && !menu_.isAncestorOf(widget);
}

bool InWindowMenu::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == &menu_) return menuEvent(*event);
  if (watched == window_ && (type == QEvent::WindowDeactivate || type == QEvent::Resize)) {
    menu_.hide();
    return false;
  }
  // A click outside closes the menu and goes no further: on the button
  // that opened it, it would open it again.
  if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) &&
      menu_.isVisible() && outsideMenu(watched)) {
    menu_.hide();
    return true;
  }
  return false;
}

// A menu that is no window of its own leaves its entries' actions to run
// with itself still open and holding the keyboard; it is closed first here,
// so that what an entry opens takes the keyboard from its opener.
bool InWindowMenu::menuEvent(const QEvent& event) {
  switch (event.type()) {
    case QEvent::KeyPress: {
      const auto& key = static_cast<const QKeyEvent&>(event);
      // A key that chooses nothing returns false and goes on to QMenu, which handles the arrows.
      return choose(chooses(key) ? menu_.activeAction() : mnemonicEntry(key));
    }
    case QEvent::MouseButtonPress:
      pressedInside_ = true;
      return false;
    case QEvent::MouseButtonRelease:
      // Only a release after a press inside chooses, so letting go of the button that opened the
      // menu picks nothing. The flag is cleared whatever the outcome.
      return std::exchange(pressedInside_, false) &&
             choose(menu_.actionAt(static_cast<const QMouseEvent&>(event).position().toPoint()));
    case QEvent::Hide:
      closed();
      return false;
    default:
      return false;
  }
}

bool InWindowMenu::chooses(const QKeyEvent& key) {
  switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Select:
      return true;
    default:
      return false;
  }
}

// As the menu's own keys find an entry by the letter underlined in it.
QAction* InWindowMenu::mnemonicEntry(const QKeyEvent& key) const {
  const Qt::KeyboardModifiers modifiers = key.modifiers();
  if (key.text().size() != 1 || (modifiers != Qt::NoModifier && modifiers != Qt::AltModifier &&
                                 modifiers != Qt::ShiftModifier)) {
    return nullptr;
  }
  // QKeySequence::mnemonic gives Alt and the capital letter, so a typed "c" is turned into Alt+C
  // to match "&Copy".
  const QKeySequence typed(
      QKeyCombination(Qt::AltModifier, Qt::Key(key.text().at(0).toUpper().unicode())));
  QAction* found = nullptr;
  for (QAction* const action : menu_.actions()) {
    if (!action->isVisible() || QKeySequence::mnemonic(action->text()) != typed) continue;
    // Two entries share the letter, so neither is run and the key is left to the menu.
    if (found) return nullptr;
    found = action;
  }
  return found;
}

bool InWindowMenu::choose(QAction* action) {
  // An entry with a submenu is left to QMenu to open.
  if (!action || action->isSeparator() || !action->isEnabled() || action->menu()) return false;
  const QPointer<QAction> chosen(action);
  // Hiding runs closed() before it returns, so the opener can have the focus back before the
  // action runs. Code reacting to that may delete the action, hence the QPointer.
  menu_.hide();
  if (!chosen) return true;
  // With a `run_` given, the action is not triggered here; that is up to the callback.
  if (run_) {
    run_(*chosen);
  } else {
    chosen->trigger();
  }
  return true;
}

void InWindowMenu::closed() {
  if (QCoreApplication* const app = QCoreApplication::instance()) app->removeEventFilter(this);
  menu_.removeEventFilter(this);
  const QWidget* const focus = QApplication::focusWidget();
  // Focus that has already gone to another widget stays there.
  if (opener_ && (!focus || focus == &menu_ || menu_.isAncestorOf(focus))) {
    opener_->setFocus(Qt::PopupFocusReason);
  }
  // This runs inside the menu's own Hide event, so deleting it at once would destroy menu and
  // watcher while both are still in use.
  menu_.deleteLater();
}
