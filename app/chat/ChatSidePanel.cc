#include "app/chat/ChatSidePanel.h"

#include <QApplication>
#include <QColor>
#include <QGraphicsDropShadowEffect>
#include <QWidget>
#include <utility>

#include "app/chat/SidePanelEscape.h"
#include "app/kit/Accessibility.h"
#include "app/kit/CoveredControls.h"
#include "app/kit/ViewController/BXKNavigationController.h"
#include "app/kit/ViewController/ViewController.h"

ChatSidePanel::ChatSidePanel(QObject& owner, std::function<void()> escaped)
    : owner_(owner), escaped_(std::move(escaped)) {}

void ChatSidePanel::open(QWidget& host, std::unique_ptr<ViewController> screen, int width,
                         bool takeFocus) {
  close();
  if (!screen) return;
  const QRect frame(host.width() - width, 0, width, host.height());
  screen->view()->setGeometry(frame);
  // An empty stack owned by the owner (not one rooted at it).
  auto* const navigation = new BXKNavigationController(&owner_);
  // A closed panel goes with its screens, whoever closed it.
  QObject::connect(navigation, &BXKNavigationController::closed, navigation, &QObject::deleteLater);
  navigation->pushViewController(screen.release(), true);
  QWidget* const panel = navigation->view();
  panel->setParent(&host);
  panel->setGeometry(frame);
  auto* const shadow = new QGraphicsDropShadowEffect(panel);
  shadow->setBlurRadius(5);
  shadow->setOffset(-8, 0);
  shadow->setColor(QColor(0, 0, 0, 85));
  panel->setGraphicsEffect(shadow);
  panel->raise();
  panel->show();
  // What the panel hides cannot take the keyboard; it has it back before
  // the keyboard goes back to the panel's opener.
  auto* const covered = new CoveredControls(*panel);
  QObject::connect(navigation, &BXKNavigationController::closing, covered,
                   &CoveredControls::release);
  navigation_ = navigation;
  covered_ = covered;
  width_ = width;
  followKeyboard(*panel, takeFocus);
}

BXKNavigationController* ChatSidePanel::navigationController() const { return navigation_; }

void ChatSidePanel::close() {
  if (navigation_) navigation_->removeViewControllerAnimated(true);
}

void ChatSidePanel::followKeyboard(QWidget& panel, bool takeFocus) {
  new SidePanelEscape(panel, [this, panelView = QPointer<QWidget>(&panel)] {
    if (!navigation_) return;
    // The stack gives the keyboard back to the control that opened it.
    navigation_->removeViewControllerAnimated(true);
    const QWidget* const focus = QApplication::focusWidget();
    if (escaped_ && (!focus || (panelView && panelView->isAncestorOf(focus)))) escaped_();
  });
  if (!takeFocus) return;
  if (QWidget* const first = bxk::firstTabControl(panel)) first->setFocus(Qt::TabFocusReason);
}

void ChatSidePanel::place(QWidget& host) {
  if (!navigation_ || !navigation_->isViewLoaded()) return;
  QWidget* const panel = navigation_->view();
  if (panel->parentWidget() != &host) return;
  panel->setGeometry(host.width() - width_, 0, width_, host.height());
  // The window's other controls may have moved under it or out from it.
  if (covered_) covered_->update();
}
