/*
 * Drives a BXKNavigationController as a stack of view controllers and checks the list, the
 * widgets' frames and parents, the focus and the closed signal after pushes, pops and removal. The
 * fixture sets the shared default animation duration to 0, so an animated call has finished its
 * slide by the next check. Tests that look at a slide in progress raise the duration to 30 ms
 * first and then wait for the end. openWith builds the stack that the fixture's tests start from,
 * while the last test hands a root to the constructor instead.
 */
#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <memory>

#include "app/kit/Animation.h"
#include "app/kit/ViewController/BXKNavigationController.h"
#include "app/kit/ViewController/ViewController.h"
#include "tests/app/support/app_test.h"

namespace {

using brixo::test::WaitFor;

class BXKNavigationControllerTest : public brixo::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // A fatal failure in AppTest::SetUp only returns from that function, so it has to be asked for
    // here before going on.
    if (HasFatalFailure()) return;
    // The duration is static and outlives the test, which is why TearDown puts 250 back; gtest
    // runs TearDown even after a fatal failure in SetUp.
    Animation::setDefaultDurationMs(0);
    screen.resize(800, 500);
    screen.show();
    // The right 300 of the 800 wide screen. The navigation view takes this frame over from the
    // first panel pushed.
    panels[0]->view()->setGeometry(500, 0, 300, 500);
  }
  void TearDown() override {
    Animation::setDefaultDurationMs(250);
    AppTest::TearDown();
  }

  // The conversation screen's way: an empty stack, the first panel pushed
  // with animation, the navigation view put in its own view.
  void openWith(int count) {
    // The first push comes before the navigation view has a parent. The other panels go on top
    // without animation, so a count of 3 leaves panels[2] as the top; 4 is the largest count the
    // array allows.
    navigation.pushViewController(panels[0].get(), true);
    navigation.view()->setParent(&screen);
    navigation.view()->show();
    for (int i = 1; i < count; ++i) navigation.pushViewController(panels[i].get(), false);
  }

  // Members are destroyed in reverse order: the panels, then the navigation controller, then the
  // screen. The screen must go last, since a QWidget deletes its children and the navigation view
  // may still be one of them.
  QWidget screen;
  BXKNavigationController navigation;
  std::unique_ptr<ViewController> panels[4] = {
      std::make_unique<ViewController>(), std::make_unique<ViewController>(),
      std::make_unique<ViewController>(), std::make_unique<ViewController>()};
};

TEST_F(BXKNavigationControllerTest, PushSlidesInInsideTheFirstPanelsFrame) {
  openWith(2);
  EXPECT_EQ(navigation.view()->geometry(), QRect(500, 0, 300, 500));
  EXPECT_EQ(panels[1]->view()->geometry(), QRect(0, 0, 300, 500));
  // One panel width to the left: 0 - 300.
  EXPECT_EQ(panels[0]->view()->x(), -300) << "the one below moves out to the left";
  EXPECT_EQ(navigation.topViewController(), panels[1].get());
  EXPECT_EQ(navigation.previousViewController(), panels[0].get());
  EXPECT_EQ(panels[1]->navigationController(), &navigation);

  // From 300 by 500 to 400 by 600: the panel takes the new height 600 but keeps its width of 300.
  navigation.view()->resize(400, 600);
  EXPECT_EQ(panels[1]->view()->size(), QSize(300, 600)) << "height follows, width stays";
}

TEST_F(BXKNavigationControllerTest, PopToRootTakesTheMiddleAtOnceAndSlidesTheTop) {
  openWith(4);
  const QList<ViewController*> taken = navigation.popToRootViewControllerAnimated(true);
  // The removed controllers come back from the bottom up, without the root that stays.
  EXPECT_EQ(taken, (QList<ViewController*>{panels[1].get(), panels[2].get(), panels[3].get()}));
  for (int i = 1; i < 4; ++i) EXPECT_EQ(panels[i]->view()->parentWidget(), nullptr) << i;
  EXPECT_EQ(panels[0]->view()->x(), 0);
  EXPECT_EQ(navigation.viewControllers(), QList<ViewController*>{panels[0].get()});
  EXPECT_EQ(panels[3]->navigationController(), &navigation) << "kept after leaving";

  EXPECT_TRUE(navigation.popToRootViewControllerAnimated(true).isEmpty()) << "root alone";
  EXPECT_EQ(navigation.topViewController(), panels[0].get());
}

TEST_F(BXKNavigationControllerTest, RemoveEmptiesTheStackAndTakesTheViewAway) {
  openWith(3);
  // Made after openWith, so it counts just the signals from here on.
  const QSignalSpy closed(&navigation, &BXKNavigationController::closed);
  navigation.removeViewControllerAnimated(true);
  EXPECT_EQ(closed.count(), 1);
  EXPECT_TRUE(navigation.viewControllers().isEmpty());
  EXPECT_EQ(navigation.view()->parentWidget(), nullptr);
  EXPECT_EQ(navigation.topViewController(), nullptr);

  navigation.removeViewControllerAnimated(true);
  EXPECT_EQ(navigation.popViewControllerAnimated(true), nullptr) << "empty stack";
  EXPECT_EQ(closed.count(), 1) << "closing an empty stack tells no one";

  navigation.pushViewController(panels[3].get(), false);
  EXPECT_EQ(navigation.topViewController(), panels[3].get()) << "a new push builds again";
}

TEST_F(BXKNavigationControllerTest, PopReturnsTheSlidingControllerUntilTheSlideEnds) {
  openWith(3);
  // Without animation the controller leaves at once and the result is the new top: of panels 0, 1
  // and 2, panel 2 goes and panel 1 is returned.
  EXPECT_EQ(navigation.popViewControllerAnimated(false), panels[1].get()) << "new top";

  Animation::setDefaultDurationMs(30);
  // With a slide running, the result is the controller on its way out. It still counts as part of
  // the stack, so the size stays 2 until the slide ends and only then drops to 1.
  auto* const sliding = navigation.popViewControllerAnimated(true);
  EXPECT_EQ(sliding, panels[1].get());
  EXPECT_EQ(navigation.viewControllers().size(), 2);
  ASSERT_TRUE(WaitFor([&] { return navigation.viewControllers().size() == 1; }));
  EXPECT_EQ(panels[1]->view()->parentWidget(), nullptr);
  EXPECT_EQ(panels[0]->view()->x(), 0);
  EXPECT_EQ(navigation.view()->parentWidget(), &screen) << "still holds the root";

  const QSignalSpy closed(&navigation, &BXKNavigationController::closed);
  // Popping the root empties the stack. The signal and the removal of the navigation view from the
  // screen both wait for the end of the slide.
  navigation.popViewControllerAnimated(true);
  EXPECT_EQ(closed.count(), 0) << "not before the root has slid out";
  ASSERT_TRUE(WaitFor([&] { return closed.count() == 1; }));
  EXPECT_EQ(navigation.view()->parentWidget(), nullptr);
}

// A covered panel is hidden once the slide ends, so that Tab and a screen
// reader pass it by, and shown before it slides back; the keyboard enters a
// panel pushed from inside the stack and comes back with each pop, at last
// to the control that had it before the first push.
TEST_F(BXKNavigationControllerTest, ACoveredPanelIsHiddenAndTheKeyboardFollowsTheStack) {
  // A local of the test body, so it is destroyed, and leaves its parent, before the fixture's
  // screen is.
  QLineEdit opener(&screen);
  opener.show();
  QLineEdit* fields[2];
  for (int i = 0; i < 2; ++i) fields[i] = new QLineEdit(panels[i]->view());
  // hasFocus() is true only in the active window, so without this wait the focus checks below
  // would fail.
  screen.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
  opener.setFocus();
  openWith(1);
  EXPECT_TRUE(opener.hasFocus()) << "the first push leaves the keyboard to its caller";
  fields[0]->setFocus();

  navigation.pushViewController(panels[1].get(), true);
  EXPECT_TRUE(fields[1]->hasFocus());
  EXPECT_FALSE(panels[0]->view()->isVisible());
  EXPECT_TRUE(panels[1]->view()->isVisible());

  navigation.popViewControllerAnimated(true);
  EXPECT_TRUE(panels[0]->view()->isVisible());
  EXPECT_TRUE(fields[0]->hasFocus());
  // This pop takes the last panel, so the focus goes back past the stack to the opener, which had
  // it before the first push.
  navigation.popViewControllerAnimated(true);
  EXPECT_TRUE(opener.hasFocus());

  // A pop while the push still slides leaves the uncovered panel shown.
  openWith(1);
  Animation::setDefaultDurationMs(30);
  navigation.pushViewController(panels[1].get(), true);
  navigation.popViewControllerAnimated(true);
  // Waits for the animations to be gone as well as for the stack to shrink, so that the check
  // below also sees whatever the end of the interrupted push does to the covered panel.
  ASSERT_TRUE(WaitFor([&] {
    return navigation.viewControllers().size() == 1 &&
           navigation.findChildren<QAbstractAnimation*>().isEmpty();
  }));
  EXPECT_TRUE(panels[0]->view()->isVisible());
}

TEST_F(BXKNavigationControllerTest, AssigningNoneKeepsTheNavigationController) {
  openWith(1);
  panels[0]->setNavigationController(nullptr);
  EXPECT_EQ(panels[0]->navigationController(), &navigation);
}

TEST_F(BXKNavigationControllerTest, ControllerDeletedOnTheStackIsSkipped) {
  openWith(3);
  // Deletes the top while it is on the stack. Panel 1 then counts as the top, and the pop removes
  // that one and returns panel 0.
  panels[2].reset();
  EXPECT_EQ(navigation.topViewController(), panels[1].get());
  EXPECT_EQ(navigation.popViewControllerAnimated(false), panels[0].get());
}

TEST(BXKNavigationControllerRootTest, RootSitsInTheNavigationViewAsItIs) {
  auto made = std::make_unique<ViewController>();
  made->view()->setGeometry(10, 20, 200, 300);
  // Taken before release() empties the unique_ptr, so the root can still be reached afterwards.
  ViewController& root = *made;
  const BXKNavigationController navigation(made.release());  // the stack owns its controllers
  // The navigation view copies the root's frame and the root keeps its own, so both start at (10,
  // 20), each in its own parent's coordinates. A pushed panel is placed at (0, 0) instead.
  EXPECT_EQ(root.navigationController()->view()->geometry(), QRect(10, 20, 200, 300));
  EXPECT_EQ(root.view()->parentWidget(), root.navigationController()->view());
  EXPECT_EQ(root.view()->geometry(), QRect(10, 20, 200, 300));
  EXPECT_EQ(root.navigationController(), &navigation);
  EXPECT_EQ(navigation.topViewController(), &root);
}

}  // namespace
