#include "app/kit/InWindowMenu.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QRect>
#include <QWidget>
#include <algorithm>
#include <utility>

QMenu* InWindowMenu::open(std::unique_ptr<QMenu> menu, QWidget& button, const QPoint& at) {
  QWidget& window = *button.window();
  menu->setParent(&window, Qt::Widget);
  menu->setWindowTitle(button.accessibleName());
  QMenu& shown = *menu.release();
  // Lives as the menu's child, and goes with it.
  auto* const watch = new InWindowMenu(shown, button);
  watch->place(at);
  shown.raise();
  shown.show();
  shown.setFocus(Qt::PopupFocusReason);
  for (QAction* const action : shown.actions()) {
    if (action->isSeparator() || !action->isEnabled() || !action->isVisible()) continue;
    shown.setActiveAction(action);
    break;
  }
  return &shown;
}

InWindowMenu::InWindowMenu(QMenu& menu, QWidget& button)
    : QObject(&menu), menu_(menu), button_(&button), window_(button.window()) {
  menu_.installEventFilter(this);
  window_->installEventFilter(this);
  qApp->installEventFilter(this);
}

InWindowMenu::~InWindowMenu() {
  if (QCoreApplication* const app = QCoreApplication::instance()) app->removeEventFilter(this);
  if (window_) window_->removeEventFilter(this);
}

void InWindowMenu::place(const QPoint& at) {
  const QRect room = window_->rect();
  const QSize size = menu_.sizeHint().boundedTo(room.size());
  QRect placed(button_->mapTo(window_, at), size);
  if (placed.bottom() > room.bottom()) {
    placed.moveBottom(button_->mapTo(window_, QPoint(0, 0)).y() - 1);
  }
  placed.moveBottom(std::min(placed.bottom(), room.bottom()));
  placed.moveTop(std::max(placed.top(), room.top()));
  placed.moveRight(std::min(placed.right(), room.right()));
  placed.moveLeft(std::max(placed.left(), room.left()));
  menu_.setGeometry(placed);
}

bool InWindowMenu::outsideMenu(QObject* watched) const {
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
// so that what an entry opens takes the keyboard from the button.
bool InWindowMenu::menuEvent(const QEvent& event) {
  switch (event.type()) {
    case QEvent::KeyPress:
      return chooses(static_cast<const QKeyEvent&>(event)) && choose(menu_.activeAction());
    case QEvent::MouseButtonPress:
      pressedInside_ = true;
      return false;
    case QEvent::MouseButtonRelease:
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

bool InWindowMenu::choose(QAction* action) {
  if (!action || action->isSeparator() || !action->isEnabled() || action->menu()) return false;
  const QPointer<QAction> chosen(action);
  menu_.hide();
  if (chosen) chosen->trigger();
  return true;
}

void InWindowMenu::closed() {
  if (QCoreApplication* const app = QCoreApplication::instance()) app->removeEventFilter(this);
  menu_.removeEventFilter(this);
  const QWidget* const focus = QApplication::focusWidget();
  if (button_ && (!focus || focus == &menu_ || menu_.isAncestorOf(focus))) {
    button_->setFocus(Qt::PopupFocusReason);
  }
  menu_.deleteLater();
}
