#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <algorithm>

#include "app/chat/ChatViewController.h"
#include "app/chat/EmojiPageView.h"
#include "app/kit/BXKUtils.h"
#include "app/kit/CoveredControls.h"
#include "app/kit/ViewController/BXKNavigationController.h"
#include "app/kit/Views/BXKTextView.h"
#include "tests/app/support/demo_walk_fixture.h"
#include "tests/app/support/tab_walk.h"
#include "tests/app/support/x_input.h"

// The keyboard and the composer's menu as a Wayland client of a Weston of
// its own (ctest label wayland). Where the compositor's seat is an X
// server's (DISPLAY set), xdotool's keys reach the program through it.
namespace brixo::test {
namespace {

bool HasRealKeyboard() { return qEnvironmentVariableIsSet("DISPLAY"); }

class WaylandKeyboardTest : public DemoWalkTest {
 protected:
  BXKTextView& Input() const {
    return *Chat().view()->findChild<BXKTextView*>(QStringLiteral("_chatInputView"));
  }

  bool SignInWithTheInputFocused() {
    if (!SignInThroughTheScreens()) return false;
    QWidget* const window = Chat().view()->window();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window)) return false;
    Input().setFocus(Qt::OtherFocusReason);
    return WaitFor([this] { return Input().hasFocus(); });
  }
};

TEST_F(WaylandKeyboardTest, CtrlPeriodOpensTheEmojiPicker) {
  if (!HasRealKeyboard()) GTEST_SKIP() << "the compositor has no seat to type on";
  ASSERT_TRUE(BXKUtils::isWaylandSession());
  ASSERT_TRUE(SignInWithTheInputFocused());
  Keys({"ctrl+period"});
  QPointer<EmojiPageView> page;
  ASSERT_TRUE(WaitFor([&page] {
    const QWidget* const focus = QApplication::focusWidget();
    page = focus ? qobject_cast<EmojiPageView*>(focus->parentWidget()) : nullptr;
    return page != nullptr;
  })) << "no picker";
  EXPECT_EQ(SegueCount(QStringLiteral("chat2emoji")), 1);
  // The picker stays and takes the keys: Right, then Return picks.
  Keys({"Right"});
  ASSERT_TRUE(WaitFor([&] { return !page || page->buttons().at(1)->hasFocus(); }));
  ASSERT_TRUE(page) << "the picker closed as it opened";
  const QString emoji = page->buttons().at(1)->text();
  Keys({"Return"});
  EXPECT_TRUE(WaitFor([&] { return Input().toPlainText() == emoji; }));
  EXPECT_TRUE(SignOut());
}

// With each side panel open, Tab stops only on what is drawn, never under
// the panel; Escape gives the keyboard back to the button that opened it.
// The keys go to the app itself, once the compositor's seat gave it the
// keyboard.
TEST_F(WaylandKeyboardTest, NothingUnderASidePanelTakesTheKeyboard) {
  if (!HasRealKeyboard()) GTEST_SKIP() << "the compositor has no seat to give the keyboard";
  ASSERT_TRUE(BXKUtils::isWaylandSession());
  ASSERT_TRUE(SignInWithTheInputFocused());
  ClickConversation(QStringLiteral("c1"));
  ASSERT_TRUE(WaitFor([&] { return Chat().channelID() == QStringLiteral("c1"); }));
  QWidget& window = *Chat().view()->window();
  const auto tab = [] {
    QWidget* const focus = QApplication::focusWidget();
    if (!focus) return false;
    QTest::keyClick(focus, Qt::Key_Tab);
    return true;
  };
  for (const QString& opener : {QStringLiteral("_boxButton"), QStringLiteral("_membersButton")}) {
    SCOPED_TRACE(opener.toStdString());
    auto* const button = window.findChild<QPushButton*>(opener);
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitFor([&] { return button->hasFocus(); }));
    QTest::keyClick(button, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] {
      const QWidget* const focus = QApplication::focusWidget();
      return PanelSettled() && focus &&
             Chat().childNavigationController()->view()->isAncestorOf(focus);
    }));
    const QWidget& panel = *Chat().childNavigationController()->view();
    int stops = 0;
    EXPECT_TRUE(TabAround(tab, [&](QWidget& focus) {
      ++stops;
      EXPECT_FALSE(CoveredControls::covers(panel, focus)) << Describe(&focus) << " is hidden";
    })) << "Tab did not come round";
    EXPECT_GT(stops, 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([&] { return button->hasFocus(); }))
        << "the keyboard is on " << Describe(QApplication::focusWidget());
    ASSERT_TRUE(WaitFor([&] { return Chat().childNavigationController() == nullptr; }));
  }
  EXPECT_TRUE(SignOut());
}

// The composer's menu opened at the foot of the window, where the screen
// (as the program sees it) has room below but the window has none: the
// compositor places the window, and it may sit on the screen's bottom edge.
TEST_F(WaylandKeyboardTest, TheComposersMenuStaysInsideItsWindow) {
  ASSERT_TRUE(BXKUtils::isWaylandSession());
  ASSERT_NE(SignInThroughTheScreens(), nullptr);
  QWidget& window = *Chat().view()->window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QRect screen = window.screen()->availableGeometry();
  const QRect frame(window.mapToGlobal(QPoint(0, 0)), window.size());
  BXKTextView& input = Input();
  QWidget& field = *input.viewport();

  QPointer<QMenu> menu;
  const auto openAt = [&](const QPoint& at) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, field.mapToGlobal(at));
    QApplication::sendEvent(&field, &event);
    EXPECT_TRUE(WaitFor([&] {
      menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      return menu && menu->isVisible();
    }));
  };
  const auto close = [&] {
    if (menu) menu->close();
    EXPECT_TRUE(WaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
  };

  openAt(QPoint(10, 10));
  ASSERT_TRUE(menu);
  const int height = menu->height();
  close();
  // The lowest point from which the menu would open downwards on a screen
  // whose bottom were the window's, and one where the screen has room.
  const int fieldBottom = field.mapTo(&window, QPoint(0, field.height() - 1)).y();
  for (const int fromBottom : {height / 2, 1}) {
    SCOPED_TRACE(fromBottom);
    const int y =
        std::min(fieldBottom, window.height() - fromBottom) - field.mapTo(&window, QPoint()).y();
    openAt(QPoint(10, std::max(0, y)));
    ASSERT_TRUE(menu);
    EXPECT_TRUE(frame.contains(menu->geometry()))
        << "menu at " << menu->geometry().y() << "+" << menu->height() << " in a window at "
        << frame.y() << "+" << frame.height() << " on a screen of " << screen.height();
    close();
  }
  EXPECT_TRUE(SignOut());
}

}  // namespace
}  // namespace brixo::test
