/*
 * Drives an AppDelegate through relaunches, tray clicks, window closings, handed-over activities
 * and focus changes, and checks what it posts, shows and asks for. The fixture registers the
 * sign-in scene and a segue to the main one, then builds a delegate whose quit function only
 * counts requests. Many tests turn on which window is the default in the shared WindowManager, so
 * they set that first and then raise the event. Order is proved by observers that note whether the
 * window is visible at the moment of the post. The decision to quit comes a loop turn after a
 * close, so events are drained before the counter is read.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "app/kit/Constants.h"
#include "app/kit/ScreenNotificationCenter.h"
#include "app/kit/ViewController/Storyboard.h"
#include "app/kit/ViewController/WindowController.h"
#include "app/kit/WindowManager.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/MainViewController.h"
#include "app/shell/MainWindowController.h"
#include "app/shell/SingleInstance.h"
#include "support/test_environment.h"
#include "tests/app/shell/sign_in_test_scene.h"
#include "tests/app/support/app_test.h"
#include "tests/app/support/message_capture.h"

namespace {

using brixo::test::DrainEvents;
using brixo::test::WaitFor;

const QString kSignIn = QStringLiteral("ShellSignInTestScene");
const QString kMain = QStringLiteral("MainViewController");
// A default-constructed name counts as empty, which is how the case tables ask for no default
// window.
const QString kNoWindow;

// Counts the activities handed to it.
class RecordingMainViewController : public MainViewController {
 public:
  // Does not call the base class, so a test sees just what the delegate passed on, with none of
  // the real restoring done.
  void restoreUserActivityState(const UserActivity& activity) override {
    restored.push_back(activity);
  }
  std::vector<UserActivity> restored;
};

class AppDelegateTest : public brixo::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so without this check
    // the delegate would be built on a half-made environment.
    if (HasFatalFailure()) return;
    Storyboard::main().addScene<SignInTestScene>(kSignIn);
    Storyboard::main().addSegue(QStringLiteral("ShellShowMain"), kMain,
                                Storyboard::Presentation::Window);
    delegate_ = std::make_unique<AppDelegate>();
    // Replaces the real quit with a counter, so a test can go on after a request and tell one
    // request from two.
    delegate_->setQuitFunction([this] { ++quitRequests_; });
  }

  void TearDown() override {
    // The delegate goes first, while what the base fixture set up is still there for its
    // destructor.
    delegate_.reset();
    AppTest::TearDown();
  }

  // A window of `scene` made the default window; none for an empty scene.
  std::shared_ptr<WindowController> defaultWindowOf(const QString& scene) {
    // Returns before the window manager is touched, so a default window that is already set is not
    // cleared here.
    if (scene.isEmpty()) return nullptr;
    const std::shared_ptr<WindowController> window =
        WindowController::create(Storyboard::main().instantiate(scene));
    WindowManager::sharedManager().setDefaultWindow(window);
    return window;
  }

  std::unique_ptr<AppDelegate> delegate_;
  int quitRequests_ = 0;
};

TEST_F(AppDelegateTest, ASecondLaunchPostsBeforeTheClosedMainWindowReappears) {
  // A socket path in a fresh temporary folder keeps the test away from an instance of the app that
  // is really running.
  const QString name = QString::fromStdString(brixo::test::MakeTempDir("instance")) + "/socket";
  SingleInstance running(name);
  ASSERT_TRUE(running.listen());
  delegate_->handleReopenRequests(running);
  const std::shared_ptr<WindowController> main = defaultWindowOf(kMain);
  main->showWindow();
  main->close();
  // Quitting is decided a loop turn after the close, so the zero count below means something only
  // once the events have run.
  DrainEvents();
  ASSERT_FALSE(main->window()->isVisible());
  EXPECT_EQ(quitRequests_, 0) << "closing the main window leaves the app running";

  std::vector<bool> posts;
  const ScreenNotificationCenter::Token token =
      ScreenNotificationCenter::defaultCenter().addObserver(
          dockIconDidClickNotification(),
          [&](const Notification&) { posts.push_back(main->window()->isVisible()); });
  // Shares the name but never listens, so handOver has to reach the instance above. The request
  // arrives through the event loop, hence the wait; the drain after it leaves time for a second
  // post that should not come.
  SingleInstance second(name);
  ASSERT_TRUE(second.handOver());
  ASSERT_TRUE(WaitFor([&] { return !posts.empty(); }));
  DrainEvents();
  // One comparison checks both count and order: a second post would give two entries, and a window
  // shown too early would give {true}.
  EXPECT_EQ(posts, std::vector<bool>{false}) << "posted once, while still hidden";
  EXPECT_TRUE(main->window()->isVisible());
}

TEST_F(AppDelegateTest, ReopenPostsFirstAndStatusItemClickShowsFirst) {
  struct Case {
    const char* what;
    QString notification;
    std::function<void(AppDelegate&)> event;
    QString defaultScene;
    // One entry for each expected post. With no default window the observer's `window &&` yields
    // false, so {false} there means posted once, not that a window was hidden.
    std::vector<bool> visibleWhenPosted;
  };
  const auto reopen = [](AppDelegate& delegate) {
    EXPECT_TRUE(delegate.applicationShouldHandleReopen(false));
  };
  const auto click = [](AppDelegate& delegate) { delegate._statusItemDidClick(); };
  const std::vector<Case> cases = {
      {"reopen", dockIconDidClickNotification(), reopen, kMain, {false}},
      {"status item", statusItemClickNotification(), click, kMain, {true}},
      {"reopen, no default window", dockIconDidClickNotification(), reopen, kNoWindow, {false}},
      {"status item, no default window", statusItemClickNotification(), click, kNoWindow, {false}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // Declared before the window and the token, so it is destroyed after them at the end of each
    // case.
    brixo::test::AppRecorder windows;
    const std::shared_ptr<WindowController> window = defaultWindowOf(test.defaultScene);
    std::vector<bool> posts;
    const ScreenNotificationCenter::Token token =
        ScreenNotificationCenter::defaultCenter().addObserver(
            test.notification, [&](const Notification& notification) {
              EXPECT_FALSE(notification.object.isValid());
              posts.push_back(window && window->window()->isVisible());
            });
    test.event(*delegate_);
    EXPECT_EQ(posts, test.visibleWhenPosted);
    // Whichever came first, post or show, the window has to be visible once the event returns.
    if (window) {
      EXPECT_TRUE(window->window()->isVisible());
    }
  }
}

TEST_F(AppDelegateTest, ClosingTheLastWindowQuitsUnlessTheMainWindowIsTheDefault) {
  struct Case {
    QString defaultScene;
    int quitRequests;
  };
  for (const Case& test : {Case{kSignIn, 1}, Case{kMain, 0}, Case{kNoWindow, 1}}) {
    SCOPED_TRACE(test.defaultScene.toStdString());
    brixo::test::AppRecorder windows;
    // The cases share one fixture, so the count left by the case before must be cleared.
    quitRequests_ = 0;
    // The case without a default still needs a window to close, so it creates a sign-in window and
    // does not register it with the window manager.
    const std::shared_ptr<WindowController> window =
        test.defaultScene.isEmpty()
            ? WindowController::create(Storyboard::main().instantiate(kSignIn))
            : defaultWindowOf(test.defaultScene);
    window->showWindow();
    window->close();
    EXPECT_EQ(quitRequests_, 0) << "decided a loop turn later";
    // Waits only where a quit is due. The drain that follows gives an unwanted quit, or a second
    // one, time to be counted: for the main window the count must still be 0 after it.
    if (test.quitRequests > 0) {
      EXPECT_TRUE(WaitFor([&] { return quitRequests_ > 0; }));
    }
    DrainEvents();
    EXPECT_EQ(quitRequests_, test.quitRequests);
  }
}

TEST_F(AppDelegateTest, ASignInScreenThatClosesItsWindowOnTheWayToTheMainWindowDoesNotQuit) {
  const std::shared_ptr<WindowController> signIn = defaultWindowOf(kSignIn);
  signIn->showWindow();
  signIn->contentViewController()->performSegue(QStringLiteral("ShellShowMain"));
  // A quit decided late by the closing sign-in window would arrive during this drain, so the zero
  // at the end covers it.
  DrainEvents();
  // Fatal on purpose, since front() on an empty list of segues would be undefined.
  ASSERT_EQ(app().segues().size(), 1u);
  EXPECT_FALSE(signIn->window()->isVisible());
  ViewController* const main = app().segues().front().destination;
  EXPECT_NE(qobject_cast<MainViewController*>(main), nullptr);
  EXPECT_TRUE(main->view()->isVisible());
  EXPECT_EQ(quitRequests_, 0);
}

TEST_F(AppDelegateTest, OnlyAChatActivityReachesTheMainWindowWhenItIsTheDefault) {
  const QString chat = UserActivity::kChatViewType;
  const QVariantMap full = {{"uid", "U1"},
                            {"channel_type", 2u},
                            {"channel_id", "IM1"},
                            {"chat_input", "half a sentence"}};
  struct Case {
    const char* what;
    UserActivity activity;
    QString defaultScene;
    bool continued;
    // How often the delegate may ask for the default window. An activity of another type is turned
    // away before the lookup (0); a chat activity costs exactly one, even when the window found
    // cannot take it.
    int lookups;
  };
  // Missing or mistyped keys still count as continued: the delegate goes by the activity's type
  // and the default window, and leaves the contents to the main view controller.
  const std::vector<Case> cases = {
      {"another type", {"com.brixo.desktop.other", full}, kMain, false, 0},
      {"complete", {chat, full}, kMain, true, 1},
      {"missing keys", {chat, {{"uid", "U1"}}}, kMain, true, 1},
      {"mistyped keys", {chat, {{"channel_type", "two"}, {"channel_id", 7}}}, kMain, true, 1},
      {"sign-in window", {chat, full}, kSignIn, false, 1},
      {"no default window", {chat, full}, kNoWindow, false, 1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    brixo::test::AppRecorder windows;
    std::shared_ptr<WindowController> window;
    RecordingMainViewController* main = nullptr;
    if (test.defaultScene == kMain) {
      auto content = std::make_unique<RecordingMainViewController>();
      // Taken before the move: ownership passes to the window, but the object stays where it is,
      // so the pointer holds as long as the window does.
      main = content.get();
      window = WindowController::create(std::move(content));
      WindowManager::sharedManager().setDefaultWindow(window);
    } else {
      window = defaultWindowOf(test.defaultScene);
    }
    int lookups = 0;
    // Refers to this iteration's counter, so each case must install its own lookup before it asks
    // the delegate anything.
    delegate_->setDefaultWindowLookup([&] {
      ++lookups;
      return WindowManager::sharedManager().defaultWindow();
    });
    EXPECT_EQ(delegate_->continueUserActivity(test.activity), test.continued);
    EXPECT_EQ(lookups, test.lookups);
    if (main) {
      ASSERT_EQ(main->restored.size(), test.continued ? 1u : 0u);
      if (test.continued) {
        // Compares the whole map, so the mistyped values must also arrive unchanged.
        EXPECT_EQ(main->restored.front().userInfo, test.activity.userInfo);
      }
    }
  }
}

TEST_F(AppDelegateTest, ActivationAndResignationPostInTheOrderTheyHappen) {
  // Sent before the observers exist, so the delegate starts from a known inactive state and
  // nothing of this is recorded.
  emit qApp->applicationStateChanged(Qt::ApplicationInactive);
  QStringList posted;
  std::vector<ScreenNotificationCenter::Token> tokens;
  for (const QString& name : {appDidBecomeActiveNotification(), appDidResignActiveNotification()}) {
    tokens.push_back(ScreenNotificationCenter::defaultCenter().addObserver(
        name, [&posted](const Notification& notification) { posted.append(notification.name); }));
  }
  const brixo::test::MessageCapture messages;
  // Four states but three posts: going from inactive to hidden is no new resignation, so active,
  // inactive, hidden, active gives become, resign, become.
  for (const Qt::ApplicationState state : {Qt::ApplicationActive, Qt::ApplicationInactive,
                                           Qt::ApplicationHidden, Qt::ApplicationActive}) {
    emit qApp->applicationStateChanged(state);
  }
  EXPECT_EQ(posted, (QStringList{appDidBecomeActiveNotification(), appDidResignActiveNotification(),
                                 appDidBecomeActiveNotification()}));
  EXPECT_EQ(messages.messages().count(QStringLiteral("will resign active")), 1);
}

TEST_F(AppDelegateTest, WithoutATrayThereIsNoStatusItemAndLaunchingStillLogs) {
  // The null status item below is expected only without a tray, so the test stops here if there is
  // one.
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "the tests run offscreen";
  EXPECT_EQ(delegate_->statusItem(), nullptr);
  const brixo::test::MessageCapture messages;
  delegate_->applicationDidFinishLaunching(QString());
  EXPECT_TRUE(messages.contains(QStringLiteral("launch with notification ")));
}

TEST(StatusItemTest, TheTooltipNamesTheUnreadCountWhenThereIsOne) {
  const QString name = QGuiApplication::applicationDisplayName();
  EXPECT_EQ(AppDelegate::statusItemToolTip(0), name);
  EXPECT_EQ(AppDelegate::statusItemToolTip(12), name + QStringLiteral(": 12 unread"));
}

TEST(MainWindowStyleTest, TheTitleIsTheAppsNameAndNoWindowIsNoFault) {
  QWidget window;
  // A different title beforehand shows that styleMainWindow really replaces it. The null call at
  // the end passes simply by returning.
  window.setWindowTitle(QStringLiteral("Other"));
  styleMainWindow(&window);
  EXPECT_EQ(window.windowTitle(), QGuiApplication::applicationDisplayName());
  styleMainWindow(nullptr);
}

// Quit is there whatever window shows: Ctrl+Q in a window of the app and the
// status item's menu end the app; other keys and a closed main window do not.
TEST_F(AppDelegateTest, CtrlQAndTheStatusItemMenuQuit) {
  for (const QString& scene : {kSignIn, kMain}) {
    const std::shared_ptr<WindowController> window = defaultWindowOf(scene);
    window->showWindow();
    // Ctrl with another key, then Q without Ctrl: neither half of the shortcut may quit by itself.
    QTest::keyClick(window->window(), Qt::Key_W, Qt::ControlModifier);
    QTest::keyClick(window->window(), Qt::Key_Q);
    EXPECT_EQ(quitRequests_, 0) << scene.toStdString();
    QTest::keyClick(window->window(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quitRequests_, 1) << scene.toStdString();
    // Closing the sign-in window as the default asks for a quit of its own, so the events are
    // drained before the counter is cleared; otherwise that request would leak into the next
    // scene's count.
    window->close();
    DrainEvents();
    quitRequests_ = 0;
  }
  // The menu can be read and triggered even though no status item exists without a tray.
  const QList<QAction*> items = delegate_->statusItemMenu().actions();
  ASSERT_EQ(items.size(), 1);
  // iconText() gives the action's text without its mnemonic ampersand, so the comparison holds
  // wherever the shortcut letter is marked.
  EXPECT_TRUE(items.front()->iconText().startsWith(QLatin1String("Quit")))
      << items.front()->iconText().toStdString();
  items.front()->trigger();
  EXPECT_EQ(quitRequests_, 1);
}

}  // namespace
