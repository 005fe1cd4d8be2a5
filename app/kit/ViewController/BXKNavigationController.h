#ifndef BRIXO_APP_KIT_VIEW_CONTROLLER_BXK_NAVIGATION_CONTROLLER_H_
#define BRIXO_APP_KIT_VIEW_CONTROLLER_BXK_NAVIGATION_CONTROLLER_H_

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <functional>

#include "app/kit/ViewController/ViewController.h"

class QAbstractAnimation;
class QWidget;

// A stack of controllers inside one view: a pushed controller slides in
// from the right over the one below, a popped one slides out to the right.
// A covered view is hidden once the slide ends, so that neither Tab nor a
// screen reader reaches it, and shown again before it slides back. The
// keyboard follows: a push from inside the stack enters the pushed view on
// its first control; a pop gives it back to the control that had it below,
// or, for the last controller, to the one that had it at the first push.
// Controllers without a parent become children of the navigation
// controller when pushed, and stay so after leaving the stack.
class BXKNavigationController : public ViewController {
  Q_OBJECT

 public:
  // An empty stack; the view is built by the first push.
  explicit BXKNavigationController(QObject* parent = nullptr);
  // A stack holding `root`, whose view sits in the navigation view as it is.
  explicit BXKNavigationController(ViewController* root, QObject* parent = nullptr);

  ViewController* topViewController() const;
  ViewController* previousViewController() const;
  QList<ViewController*> viewControllers() const;

  void pushViewController(ViewController* controller, bool animated);
  // The top of the stack when the call returns: while an animated pop runs
  // that is still the controller sliding out.
  ViewController* popViewControllerAnimated(bool animated);
  // The controllers taken off above the root, bottom first; empty when the
  // stack held fewer than two.
  QList<ViewController*> popToRootViewControllerAnimated(bool animated);
  // Closes the whole stack; the navigation view leaves its parent at the end.
  void removeViewControllerAnimated(bool animated);

 signals:
  // The last controller has left and the navigation view has left its
  // parent: whoever made a panel of it may let it go.
  void closed();
  // The last controller begins to leave, before the keyboard goes back to
  // the control that opened the stack.
  void closing();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildView(const QWidget& model);
  void adopt(ViewController& controller);
  void dropDeletedControllers();
  void removeAtOnce(ViewController& controller);
  // Moves each view to its x, in one animation group when `animated`;
  // `done` runs when all have arrived.
  void slide(const QList<QPair<QWidget*, int>>& moves, bool animated, std::function<void()> done);
  void finishPop(bool wasLast);
  void hideIfCovered(ViewController* controller);
  // Where the keyboard goes back to when `controller`'s view is uncovered;
  // null for the outside of the stack.
  void giveFocusBack(ViewController* controller);

  QPointer<QWidget> containerView_;
  QList<QPointer<ViewController>> stack_;
  // The control that had the keyboard in each covered controller's view;
  // under null, the one outside the stack at the first push.
  QHash<const ViewController*, QPointer<QWidget>> focusBelow_;
  // The controller the last pop slides back in, which its push's slide
  // must not hide when it ends late.
  QPointer<ViewController> uncovered_;
};

#endif  // BRIXO_APP_KIT_VIEW_CONTROLLER_BXK_NAVIGATION_CONTROLLER_H_
