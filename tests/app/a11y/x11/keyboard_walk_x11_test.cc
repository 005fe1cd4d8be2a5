#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextCursor>
#include <string>

#include "app/channels/ChannelMembersViewController.h"
#include "app/chat/ChatViewController.h"
#include "app/chat/EmojiPageView.h"
#include "app/chat/EmojiViewController.h"
#include "app/files/BoxViewController.h"
#include "app/kit/ViewController/BXKNavigationController.h"
#include "app/kit/ViewController/WindowController.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/kit/Views/BXKTextView.h"
#include "app/kit/WindowManager.h"
#include "app/sessions/SessionItem.h"
#include "app/sessions/SessionViewController.h"
#include "app/shell/LoginViewController.h"
#include "app/shell/MainViewController.h"
#include "app/shell/SubdomainViewController.h"
#include "core/utils/json.h"
#include "tests/app/support/demo_walk_fixture.h"
#include "tests/app/support/x_input.h"

// The app from the sign-in to a message, an emoji and the side panels with
// the keyboard alone: real key presses through a virtual X server (ctest
// label xvfb), with a window manager and without one.
namespace brixo::test {
namespace {

constexpr int kMostTabs = 30;

QString FocusName() {
  const QWidget* const focus = QApplication::focusWidget();
  return focus ? focus->objectName() : QString();
}

// Waits until the widget named `name` has the keyboard.
bool FocusReaches(const QString& name) {
  return WaitFor([&] { return FocusName() == name; });
}

// Presses `key` until `reached`; each press moves the keyboard somewhere.
bool PressUntil(const QString& key, const std::function<bool()>& reached) {
  for (int press = 0; press < kMostTabs && !reached(); ++press) {
    const QWidget* const before = QApplication::focusWidget();
    Keys({key});
    if (!WaitFor([&] { return QApplication::focusWidget() != before; })) return false;
  }
  return reached();
}

// Pixels of the window's picture in `widget`'s place, as the X server has them.
QImage OnScreen(const QWidget& widget) {
  const QPoint at = widget.mapTo(widget.window(), QPoint(0, 0));
  return widget.screen()
      ->grabWindow(widget.window()->winId(), at.x(), at.y(), widget.width(), widget.height())
      .toImage();
}

bool Shows(const QImage& image, const QColor& colour) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) == colour) return true;
    }
  }
  return false;
}

// The focused control shows the keyboard's frame on the screen. With
// BRIXO_TEST_SHOTS set to a folder, the window's picture goes there as NAME.png.
bool ShowsFocus(const QWidget& widget, const QString& name) {
  const QColor highlight = widget.palette().color(QPalette::Active, QPalette::Highlight);
  const bool shown = WaitFor([&] { return Shows(OnScreen(widget), highlight); });
  const QString shots = qEnvironmentVariable("BRIXO_TEST_SHOTS");
  if (!shots.isEmpty()) {
    widget.screen()->grabWindow(widget.window()->winId()).save(shots + "/" + name + ".png");
  }
  return shown;
}

class KeyboardWalkTest : public DemoWalkTest {
 protected:
  // Return on the focused header button opens the side panel `Screen`, which
  // takes the keyboard; Escape closes it and gives the keyboard back to the
  // input.
  template <typename Screen>
  bool OpenAndCloseFromTheKeyboard() {
    Keys({"Return"});
    const bool opened = WaitFor([&] {
      BXKNavigationController* const panel = Chat().childNavigationController();
      QWidget* const focus = QApplication::focusWidget();
      return panel && qobject_cast<Screen*>(panel->topViewController()) && focus &&
             panel->view()->isAncestorOf(focus);
    });
    if (!opened) return false;
    Keys({"Escape"});
    return WaitFor([&] { return Chat().childNavigationController() == nullptr; }) &&
           FocusReaches(QStringLiteral("_chatInputView"));
  }
};

TEST_F(KeyboardWalkTest, FromSignInToAMessageAnEmojiAndThePanels) {
  const Json credentials = Credentials();
  const auto printed = [&credentials](const char* key) {
    return QString::fromStdString(json::Text(credentials, key));
  };

  // Sign-in: the team, Return; the user, Tab, the password, Return.
  SubdomainViewController& first = ShowFirstWindow();
  // The keys go where the X server has its focus: the window must have it.
  first.view()->window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(first.view()->window()));
  ASSERT_TRUE(FocusReaches(QStringLiteral("_subdomainTextField")));
  // An earlier sign-in leaves its team and user in the fields: typed over.
  Keys({"ctrl+a"});
  Type(printed("team"));
  Keys({"Return"});
  auto* const login = WaitForSegue<LoginViewController>(QStringLiteral("subdomain2login"));
  ASSERT_NE(login, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowActive(login->view()->window()));
  ASSERT_TRUE(FocusReaches(QStringLiteral("usernameTextField")));
  Keys({"ctrl+a"});
  Type(printed("username"));
  Keys({"Tab"});
  ASSERT_TRUE(FocusReaches(QStringLiteral("passwordTextField")));
  Type(printed("password"));
  Keys({"Return"});
  main_ = WaitForSegue<MainViewController>(QStringLiteral("login2main"), kAppWait * 4);
  ASSERT_NE(main_, nullptr);
  ASSERT_TRUE(WaitFor([this] {
    return WindowManager::sharedManager().defaultWindow() == main_->windowController() &&
           List().sessionItem().rowForChannelID(QStringLiteral("c2")) >= 0 &&
           Chat().view()->window()->isActiveWindow();
  }));

  // Back from the input to the conversation list; Down to #random, Return.
  BXKTableView& list = List().sessionOutlineView();
  Chat().view()->findChild<BXKTextView*>(QStringLiteral("_chatInputView"))->setFocus();
  ASSERT_TRUE(FocusReaches(QStringLiteral("_chatInputView")));
  ASSERT_TRUE(PressUntil(QStringLiteral("shift+Tab"), [&] { return list.hasFocus(); }));
  const int random = List().sessionItem().rowForChannelID(QStringLiteral("c2"));
  ASSERT_TRUE(PressUntil(QStringLiteral("Down"), [&] { return list.currentRow() == random; }) ||
              PressUntil(QStringLiteral("Up"), [&] { return list.currentRow() == random; }));
  EXPECT_NE(SelectedConversation(), QStringLiteral("c2")) << "the arrows only move";
  BXKTableRowView* const randomRow = list.rowViewAtRow(random, false);
  ASSERT_NE(randomRow, nullptr);
  EXPECT_TRUE(ShowsFocus(*randomRow, QStringLiteral("conversation-row")));
  Keys({"Return"});
  ASSERT_TRUE(WaitFor([&] { return Chat().channelID() == QStringLiteral("c2"); }));
  ASSERT_TRUE(FocusReaches(QStringLiteral("_chatInputView")));

  // A message, then an emoji from the picker the shortcut opens.
  BXKTextView& input = *Chat().view()->findChild<BXKTextView*>(QStringLiteral("_chatInputView"));
  Type(QStringLiteral("typed alone"));
  Keys({"Return"});
  ASSERT_TRUE(WaitFor([&] {
    const auto sent = SentGroupchats();
    return !sent.empty() &&
           json::Text(sent.back(), "xml").find("<body>typed alone</body>") != std::string::npos;
  }));
  Keys({"ctrl+period"});
  ASSERT_TRUE(WaitFor([&] {
    const QWidget* const focus = QApplication::focusWidget();
    return focus && qobject_cast<EmojiPageView*>(focus->parentWidget());
  }));
  auto* const page = qobject_cast<EmojiPageView*>(QApplication::focusWidget()->parentWidget());
  Keys({"Right"});
  ASSERT_TRUE(WaitFor([&] { return page->buttons().at(1)->hasFocus(); }));
  const QString emoji = page->buttons().at(1)->text();
  EXPECT_TRUE(ShowsFocus(*page->buttons().at(1), QStringLiteral("emoji")));
  Keys({"Return"});
  ASSERT_TRUE(FocusReaches(QStringLiteral("_chatInputView")));
  EXPECT_EQ(input.toPlainText(), emoji);

  // The files box and the members of #random from their header buttons: in
  // with Return, out with Escape.
  ASSERT_TRUE(PressUntil(QStringLiteral("shift+Tab"),
                         [] { return FocusName() == QStringLiteral("_boxButton"); }));
  EXPECT_TRUE(ShowsFocus(*QApplication::focusWidget(), QStringLiteral("header-button")));
  ASSERT_TRUE(OpenAndCloseFromTheKeyboard<BoxViewController>());
  ASSERT_TRUE(PressUntil(QStringLiteral("shift+Tab"),
                         [] { return FocusName() == QStringLiteral("_membersButton"); }));
  ASSERT_TRUE(OpenAndCloseFromTheKeyboard<ChannelMembersViewController>());
  EXPECT_TRUE(SignOut());
}

}  // namespace
}  // namespace brixo::test
