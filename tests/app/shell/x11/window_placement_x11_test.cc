/*
 * Walks through sign-in on an X screen and checks that each window comes up in its middle, then
 * that a sheet shows a title. Positions are polled, since a window can be moved after it appears,
 * and each test signs out at its end. Frames rather than bare windows are measured, with some
 * slack for a window manager's decoration.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <string>

#include "app/channels/ChannelSettingViewController.h"
#include "app/chat/ChatViewController.h"
#include "app/kit/ViewController/WindowController.h"
#include "app/shell/LoginViewController.h"
#include "app/shell/MainViewController.h"
#include "app/shell/SubdomainViewController.h"
#include "tests/app/support/demo_walk_fixture.h"
#include "tests/app/support/drawn_title.h"

namespace brixo::test {
namespace {

// Room for a window manager's frame around the window.
constexpr int kFrameAllowance = 40;

// Words the frame and its screen for failure messages, such as "400x300+440+250 on 1280x800".
std::string Placement(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  const QRect screen = window.screen()->availableGeometry();
  return QStringLiteral("%1x%2+%3+%4 on %5x%6")
      .arg(frame.width())
      .arg(frame.height())
      .arg(frame.x())
      .arg(frame.y())
      .arg(screen.width())
      .arg(screen.height())
      .toStdString();
}

// The slack applies to the sum of both distances. On a 1280x800 screen with nothing reserved the
// centre is 639,399: a frame centred at 650,420 is 11 + 21 = 32 off and passes, one at 659,421 is
// 42 off and fails. A hidden window never passes, whatever its geometry.
bool CentredOnItsScreen(const QWidget& window) {
  const QPoint offset =
      window.frameGeometry().center() - window.screen()->availableGeometry().center();
  return window.isVisible() && offset.manhattanLength() <= kFrameAllowance;
}

using WindowPlacementX11Test = DemoWalkTest;

// Nothing places a new window without a window manager: each window of the
// way in opens in the middle of the screen that holds the pointer.
TEST_F(WindowPlacementX11Test, TheSignInWindowsAndTheMainWindowOpenCentred) {
  SubdomainViewController& first = ShowFirstWindow();
  QWidget& firstWindow = *first.view()->window();
  EXPECT_TRUE(WaitFor([&] { return CentredOnItsScreen(firstWindow); })) << Placement(firstWindow);

  const Json credentials = Credentials();
  LoginViewController* const login =
      LookUp(first, QString::fromStdString(json::Text(credentials, "team")));
  ASSERT_NE(login, nullptr);
  QWidget& loginWindow = *login->view()->window();
  EXPECT_TRUE(WaitFor([&] { return CentredOnItsScreen(loginWindow); })) << Placement(loginWindow);

  TypeCredentials(*login, QString::fromStdString(json::Text(credentials, "username")),
                  QString::fromStdString(json::Text(credentials, "password")));
  // QTest hands the click straight to the button, so neither the pointer's place nor the window's
  // stacking matters here.
  QTest::mouseClick(login->view()->findChild<QPushButton*>(QStringLiteral("_loginButton")),
                    Qt::LeftButton);
  // Signing in gets four times kAppWait before the main window counts as missing.
  auto* const main = WaitForSegue<MainViewController>(QStringLiteral("login2main"), kAppWait * 4);
  ASSERT_NE(main, nullptr);
  QWidget& mainWindow = *main->view()->window();
  EXPECT_TRUE(WaitFor([&] { return CentredOnItsScreen(mainWindow); })) << Placement(mainWindow);
  EXPECT_TRUE(SignOut());
}

// A sheet over the main window shows its title: the window manager's, or
// with none its own, drawn above its content.
TEST_F(WindowPlacementX11Test, ASheetShowsItsTitle) {
  ASSERT_NE(SignInThroughTheScreens(), nullptr);
  ClickConversation(QStringLiteral("c1"));
  ASSERT_TRUE(WaitFor([&] { return Chat().channelID() == QStringLiteral("c1"); }));
  Chat().view()->findChild<QPushButton*>(QStringLiteral("_settingButton"))->click();
  auto* const sheet =
      WaitForSegue<ChannelSettingViewController>(QStringLiteral("chat2channelsetting"));
  ASSERT_NE(sheet, nullptr);
  // The window is reached through the sheet's own controller, which also closes it below.
  QWidget& window = *sheet->windowController()->window();
  ASSERT_TRUE(WaitFor([&] { return window.isVisible(); }));
  std::string untitled;
  // TitleShownProblem() gives an empty string once the title shows. The last answer is kept
  // outside the lambda, so that a timeout prints the reason.
  EXPECT_TRUE(WaitFor([&] { return (untitled = TitleShownProblem(window)).empty(); })) << untitled;
  // The sheet is closed before signing out, so that SignOut() starts from the main window.
  sheet->windowController()->close();
  EXPECT_TRUE(SignOut());
}

}  // namespace
}  // namespace brixo::test
