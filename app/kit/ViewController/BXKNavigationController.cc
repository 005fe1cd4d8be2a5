/*
 * Moves the views of a stack of controllers sideways: a push starts the new view at the right edge
 * and slides it to 0 while the one below goes left, and a pop runs the same way back, taking the
 * controller off only when the slide is over. The stack holds weak pointers, so pushes and pops
 * first drop the entries of deleted controllers. What a push notes in `focusBelow_` is used up by
 * the pop that uncovers the same controller, and `uncovered_` keeps a push's late end from hiding
 * a view that a pop has just brought back.
 */
#include "app/kit/ViewController/BXKNavigationController.h"

#include <QApplication>
#include <QEvent>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QWidget>
#include <memory>
#include <utility>

#include "app/kit/Accessibility.h"
#include "app/kit/Animation.h"

namespace {

void moveToX(QWidget& widget, int x) { widget.move(x, widget.y()); }

// Deletes nothing: the widget is left hidden and without a parent, and must be shown again once it
// is put back.
void removeFromSuperview(QWidget* widget) {
  if (!widget) return;
  widget->hide();
  widget->setParent(nullptr);
}

// Focus on `view` itself does not count, as isAncestorOf() leaves out the widget itself.
bool holdsFocus(const QWidget& view) {
  const QWidget* const focus = QApplication::focusWidget();
  return focus && view.isAncestorOf(focus);
}

bool takesFocus(const QWidget& control) {
  return control.isVisible() && control.isEnabled() && (control.focusPolicy() & Qt::TabFocus) != 0;
}

}  // namespace

BXKNavigationController::BXKNavigationController(QObject* parent) : ViewController(parent) {}

BXKNavigationController::BXKNavigationController(ViewController* root, QObject* parent)
    : ViewController(parent) {
  QWidget* const rootView = root->view();
  // The navigation view takes its geometry from the root's view, so this comes before that view
  // changes parent.
  buildView(*rootView);
  adopt(*root);
  // The root's view becomes a sibling of the container, not its child, so the height kept in
  // eventFilter() passes it by.
  rootView->setParent(view());
  rootView->show();
  stack_.append(root);
}

ViewController* BXKNavigationController::topViewController() const {
  for (auto it = stack_.crbegin(); it != stack_.crend(); ++it)
    if (*it) return it->data();
  return nullptr;
}

ViewController* BXKNavigationController::previousViewController() const {
  const QList<ViewController*> controllers = viewControllers();
  return controllers.size() < 2 ? nullptr : controllers.at(controllers.size() - 2);
}

QList<ViewController*> BXKNavigationController::viewControllers() const {
  QList<ViewController*> controllers;
  for (const QPointer<ViewController>& controller : stack_)
    if (controller) controllers.append(controller.data());
  return controllers;
}

void BXKNavigationController::pushViewController(ViewController* controller, bool animated) {
  dropDeletedControllers();
  QWidget* const pushed = controller->view();
  // Reads the pushed view's geometry, so it must come before the view is moved to the right edge
  // below.
  if (stack_.isEmpty()) buildView(*pushed);
  ViewController* const below = topViewController();
  const bool focusInside = holdsFocus(*view());
  // With nothing below, the key is null and the control is the one outside the stack. Over another
  // controller the focus is noted only when it is inside; otherwise it has no place there to come
  // back to.
  if (!below || focusInside) focusBelow_.insert(below, QApplication::focusWidget());
  uncovered_ = nullptr;
  adopt(*controller);
  stack_.append(controller);

  const QRect bounds = view()->rect();
  pushed->setParent(containerView_);
  // In a view 400 wide the pushed one starts at 400 and ends at 0, while the one below ends at
  // -400.
  pushed->setGeometry(bounds.width(), 0, bounds.width(), bounds.height());
  pushed->show();
  if (focusInside) {
    if (QWidget* const first = bxk::firstTabControl(*pushed)) first->setFocus(Qt::TabFocusReason);
  }
  QList<QPair<QWidget*, int>> moves{{pushed, 0}};
  if (!below) {
    slide(moves, animated, {});
    return;
  }
  moves.append({below->view(), -view()->width()});
  slide(moves, animated,
        [this, covered = QPointer<ViewController>(below)] { hideIfCovered(covered); });
}

ViewController* BXKNavigationController::popViewControllerAnimated(bool animated) {
  dropDeletedControllers();
  const qsizetype count = stack_.size();
  if (count == 0) return nullptr;
  QList<QPair<QWidget*, int>> moves{{topViewController()->view(), view()->width()}};
  ViewController* const below = previousViewController();
  // Set before the slide starts, since the slide of an earlier push may end at any time after
  // that.
  uncovered_ = below;
  if (below) {
    // Shown before giveFocusBack(), which passes over controls that are not visible.
    below->view()->show();
    moves.append({below->view(), 0});
  }
  // Settled now, because the slide may end long after this call and the stack may differ by then.
  const bool wasLast = count == 1;
  if (wasLast) emit closing();
  giveFocusBack(below);
  slide(moves, animated, [this, wasLast] { finishPop(wasLast); });
  // Without animation finishPop() has already run, so this is the controller uncovered, or null
  // after the last one.
  return topViewController();
}

QList<ViewController*> BXKNavigationController::popToRootViewControllerAnimated(bool animated) {
  dropDeletedControllers();
  if (stack_.size() < 2) return {};
  // From root, A, B and C, the controllers A and B go at once, only C slides out, and all three
  // are returned.
  const QList<ViewController*> aboveRoot = viewControllers().mid(1);
  for (ViewController* const controller : aboveRoot.first(aboveRoot.size() - 1))
    removeAtOnce(*controller);
  popViewControllerAnimated(animated);
  return aboveRoot;
}

void BXKNavigationController::removeViewControllerAnimated(bool animated) {
  dropDeletedControllers();
  const QList<ViewController*> controllers = viewControllers();
  if (controllers.isEmpty()) return;
  // With all but the top gone, the pop finds a count of 1 and so closes the stack.
  for (ViewController* const controller : controllers.first(controllers.size() - 1))
    removeAtOnce(*controller);
  popViewControllerAnimated(animated);
}

void BXKNavigationController::finishPop(bool wasLast) {
  dropDeletedControllers();
  if (ViewController* const top = topViewController()) removeAtOnce(*top);
  if (!wasLast) return;
  removeFromSuperview(view());
  emit closed();
}

// A pop may have begun while the push's slide still ran.
void BXKNavigationController::hideIfCovered(ViewController* controller) {
  // If B is pushed over A and popped before its slide ends, A is `uncovered_` when the push's
  // slide reports its end, and stays shown.
  if (!controller || controller == uncovered_ || controller == topViewController() ||
      !stack_.contains(controller)) {
    return;
  }
  controller->view()->hide();
}

void BXKNavigationController::giveFocusBack(ViewController* controller) {
  const QPointer<QWidget> before = focusBelow_.take(controller);
  // The user has moved on to a control outside the stack: the keyboard stays there.
  if (!holdsFocus(*view()) && QApplication::focusWidget()) return;
  QWidget* target = before && takesFocus(*before) ? before.data() : nullptr;
  // A control since deleted, hidden or disabled is replaced by the first one of the uncovered
  // view; outside the stack there is no such substitute.
  if (!target && controller) target = bxk::firstTabControl(*controller->view());
  if (target) target->setFocus(Qt::OtherFocusReason);
}

void BXKNavigationController::buildView(const QWidget& model) {
  QWidget* const navigationView = view();
  navigationView->setGeometry(model.geometry());
  delete containerView_.data();
  auto container = std::make_unique<QWidget>(navigationView);
  container->setGeometry(navigationView->rect());
  container->installEventFilter(this);
  container->lower();
  container->show();
  containerView_ = container.release();
  // Runs again when a push finds the stack empty; installing the same filter twice does not make
  // it run twice.
  navigationView->installEventFilter(this);
}

void BXKNavigationController::adopt(ViewController& controller) {
  controller.setNavigationController(this);
  if (!controller.parent()) controller.setParent(this);
}

void BXKNavigationController::dropDeletedControllers() { stack_.removeAll(nullptr); }

void BXKNavigationController::removeAtOnce(ViewController& controller) {
  removeFromSuperview(controller.view());
  stack_.removeAll(&controller);
  focusBelow_.remove(&controller);
}

// Without animation `done` runs before this returns, so callers must have their state in order
// before the call.
void BXKNavigationController::slide(const QList<QPair<QWidget*, int>>& moves, bool animated,
                                    std::function<void()> done) {
  if (!animated) {
    for (const auto& [widget, x] : moves) moveToX(*widget, x);
    if (done) done();
    return;
  }
  auto group = std::make_unique<QParallelAnimationGroup>(this);
  for (const auto& [widget, x] : moves) {
    // No start value is set, so each view starts from where it is: a pop during a push turns back
    // from the middle.
    auto move = std::make_unique<QPropertyAnimation>(widget, "pos");
    move->setDuration(Animation::defaultDurationMs());
    move->setEndValue(QPoint(x, widget->y()));
    group->addAnimation(move.release());
  }
  // Bound to this controller, so `done` is not called once it is destroyed.
  if (done) connect(group.get(), &QAbstractAnimation::finished, this, std::move(done));
  group.release()->start(QAbstractAnimation::DeleteWhenStopped);
}

// Pushed views follow the navigation view's height, never its width.
bool BXKNavigationController::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && isViewLoaded()) {
    if (watched == view() && containerView_) {
      // This resize sends the container a Resize event of its own, which takes the branch below to
      // the pushed views.
      containerView_->setGeometry(view()->rect());
    } else if (watched == containerView_) {
      for (ViewController* const controller : viewControllers()) {
        QWidget* const pushed = controller->view();
        if (pushed->parentWidget() == containerView_)
          pushed->resize(pushed->width(), containerView_->height());
      }
    }
  }
  return ViewController::eventFilter(watched, event);
}
