/*
 * Drives a whole MainViewController, made from the storyboard, and checks how its panes, the
 * launcher badge, notifications, the network banner and a handed-over conversation respond. The
 * fixture installs its own reachability factory before a main view is made, so tests raise network
 * changes by hand. The tests go through MakeMain, which waits until the list has settled, except
 * one that uses ShowMain and a ListReadGate to act while a read is held. Incoming messages are
 * injected as stanzas, and their asynchronous effects are polled with WaitFor.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTest>
#include <QTextEdit>
#include <QWidget>
#include <memory>
#include <optional>

#include "app/chat/ChatViewController.h"
#include "app/kit/ViewController/Storyboard.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/sessions/SessionViewController.h"
#include "app/shell/MainViewController.h"
#include "app/shell/ReachabilityMonitor.h"
#include "app/shell/TabBarController.h"
#include "app/shell/UserActivity.h"
#include "cocoa/Chat/BXCChatManager.h"
#include "support/list_read_gate.h"
#include "tests/app/support/launcher_entry_listener.h"
#include "tests/app/support/notification_server.h"
#include "tests/app/support/session_list_fixture.h"

namespace brixo::test {
namespace {

// Network changes as the test makes them.
class FakeReachability : public ReachabilityMonitor {
 public:
  // Claims success without watching the real network, so the changes come from goOnline and
  // goOffline alone.
  bool startNotifier() override { return true; }
  void goOnline() const { reportReachable(); }
  void goOffline() const { reportUnreachable(); }
};

class MainViewControllerTest : public SessionListTest {
 protected:
  void SetUp() override {
    SessionListTest::SetUp();
    // A fatal failure in the base SetUp merely returns to this function, so it has to be asked for
    // before going on.
    if (HasFatalFailure()) return;
    previousFactory_ = MainViewController::setReachabilityFactory([this] {
      auto monitor = std::make_unique<FakeReachability>();
      // Not owned: the monitor goes to the factory's caller, so this pointer is good only while
      // that caller keeps it.
      reachability_ = monitor.get();
      return monitor;
    });
  }

  void TearDown() override {
    // The main view goes first, while the factory, the session and the service it may use are
    // still in place.
    main_.reset();
    MainViewController::setReachabilityFactory(previousFactory_);
    SessionListTest::TearDown();
  }

  // The main view, loaded and shown without a window of the platform, so
  // the app stays in the background.
  // Shown, with the list's first read of the cache and the listing's reload
  // back.
  void MakeMain() {
    ShowMain();
    // Waits for exactly one listing request; the reload it causes is then awaited by the next
    // line.
    ASSERT_TRUE(WaitFor([this] { return Listings("/api/channels?filter=all") == 1; }));
    ASSERT_TRUE(WaitFor([this] { return ListReadsLanded(); }));
    // Runs what the landed reads may have queued, so a test starts from a settled list.
    DrainEvents();
  }

  void ShowMain() {
    std::unique_ptr<ViewController> made =
        Storyboard::main().instantiate(QStringLiteral("MainViewController"));
    // The cast gives null for a scene of another class, which the assertion below reports.
    main_.reset(qobject_cast<MainViewController*>(made.release()));
    ASSERT_NE(main_, nullptr);
    QWidget* const view = main_->view();
    view->setAttribute(Qt::WA_DontShowOnScreen);
    // A definite size lays out the table, whose rows ClickRow hits by position.
    view->resize(960, 640);
    view->show();
  }

  // Two reads are the first one from the cache and the one after the listing. A count of two is
  // not enough while a further read is still under way.
  bool ListReadsLanded() const { return List().cacheReads() >= 2 && !List().cacheReadOnItsWay(); }

  void ClickRow(int row) const {
    BXKTableView& table = List().sessionOutlineView();
    // A scroll area takes its mouse events in the viewport, so the click goes there and not to the
    // table itself.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.rectOfRow(row).center());
  }

  // Dereferences the field unchecked, so the chat view must have it; ChatInput copes with a
  // missing one.
  QTextEdit& Input() const {
    return *Chat().view()->findChild<QTextEdit*>(QStringLiteral("_chatInputView"));
  }

  SessionViewController& List() const { return *main_->sessionViewController(); }
  ChatViewController& Chat() const { return *main_->chatViewController(); }
  QString ChatInput() const {
    const auto* const input =
        Chat().view()->findChild<QTextEdit*>(QStringLiteral("_chatInputView"));
    // A missing field gets a text of its own, so it cannot pass for an empty input when compared
    // with QString().
    return input ? input->toPlainText() : QStringLiteral("(no input)");
  }

  std::unique_ptr<MainViewController> main_;
  FakeReachability* reachability_ = nullptr;
  MainViewController::ReachabilityFactory previousFactory_;
};

TEST_F(MainViewControllerTest, PanesAreWiredAndASelectionSwitchesTheChatPane) {
  MakeMain();
  ASSERT_NE(main_->tabBarController(), nullptr);
  EXPECT_EQ(main_->tabBarController()->items().size(), 1u);
  EXPECT_TRUE(List().view()->isVisible());
  EXPECT_TRUE(Chat().view()->isVisible());
  EXPECT_EQ(Chat().delegate(), &List());
  List().selectChannel(BXCChannelTypeIM, QStringLiteral("d2"));
  EXPECT_EQ(Chat().channelType(), BXCChannelTypeIM);
  EXPECT_EQ(Chat().channelID(), QStringLiteral("d2"));
}

TEST_F(MainViewControllerTest, TheLauncherBadgeFollowsTheTotalFromTheStart) {
  if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
  LauncherEntryListener listener;
  // Set before the main view exists, so the badge has to pick up a total that was there already,
  // not a change it is told of.
  BXCChatManager::sharedManager()->setNumUnread(2, "c2");
  // Forgets what that change itself may have sent; the front entry below then dates from building
  // the main view.
  listener.heard.clear();
  MakeMain();
  ASSERT_TRUE(WaitFor([&listener] { return !listener.heard.empty(); }));
  EXPECT_EQ(LauncherEntryListener::properties(listener.heard.front()).value("count").toLongLong(),
            2);
  BXCChatManager::sharedManager()->setNumUnread(0, "c2");
  // Several signals may arrive, so the latest is polled; the wait above has shown that heard is
  // not empty. A missing count-visible gives an invalid QVariant, which differs from false and
  // does not end the wait.
  ASSERT_TRUE(WaitFor([&listener] {
    const QVariantMap last = LauncherEntryListener::properties(listener.heard.back());
    return last.value("count-visible") == QVariant(false);
  }));
}

TEST_F(MainViewControllerTest, OtherUsersMessagesRaiseANotificationEvenInTheOpenConversation) {
  NotificationServer server({"body", "actions"});
  if (!server.registered()) GTEST_SKIP() << "no session bus";
  MakeMain();
  List().selectChannel(BXCChannelTypeIM, QStringLiteral("d2"));
  // The signed-in user is u1, so this is the user's own message. It goes first: a notification for
  // it would add to the counts below, which expect one after u2's message and two after u3's.
  Inject(DirectStanza("own", "u1", "d2"));
  Inject(DirectStanza("theirs", "u2", "d2"));
  ASSERT_TRUE(WaitFor([&server] { return server.shown().size() == 1; }));
  Inject(ChannelStanza("channel", "c1", "u3"));
  ASSERT_TRUE(WaitFor([&server] { return server.shown().size() == 2; }));
  DrainEvents();
  EXPECT_EQ(server.shown().size(), 2) << "the user's own message raised none";
}

TEST_F(MainViewControllerTest, TheNetworkComingAndGoingDrivesTheBanner) {
  MakeMain();
  // Set by the factory, so null would mean that the main view never asked for a monitor.
  ASSERT_NE(reachability_, nullptr);
  reachability_->goOffline();
  ASSERT_TRUE(
      WaitFor([this] { return List().connectionState() == BXCConnectionStateDisconnected; }));
  reachability_->goOnline();
  ASSERT_TRUE(WaitFor([this] { return List().connectionState() == BXCConnectionStateConnected; },
                      std::chrono::seconds(10)));
  // The service now refuses connections on its xmpp port. A reachable network alone must not leave
  // the list at connected, so the next online report has to end in disconnected.
  service().Command({{"op", "set"}, {"accept", "refuse"}, {"port", "xmpp"}});
  reachability_->goOnline();
  ASSERT_TRUE(WaitFor([this] { return List().connectionState() == BXCConnectionStateDisconnected; },
                      std::chrono::seconds(10)));
}

TEST_F(MainViewControllerTest, AHandedOverConversationOpensOnlyWhenEveryKeyIsRight) {
  MakeMain();
  const QVariantMap valid = {{"uid", QStringLiteral("u1")},
                             {"channel_type", 2},
                             {"channel_id", QStringLiteral("d2")},
                             {"chat_input", QStringLiteral("half a sentence")}};
  // Both helpers copy the valid map and alter a single key, so a refusal can be put down to that
  // key.
  const auto without = [&valid](const QString& key) {
    QVariantMap info = valid;
    info.remove(key);
    return info;
  };
  const auto with = [&valid](const QString& key, const QVariant& value) {
    QVariantMap info = valid;
    info.insert(key, value);
    return info;
  };
  // Covers a number given as text, another user's uid, numbers that are no accepted type, and each
  // key missing in turn. 0x100000002 is 2^32 + 2: cut to 32 bits it would read as 2, the valid
  // type, so it must be refused before any narrowing.
  for (const QVariantMap& refused :
       {with("channel_type", QStringLiteral("2")), with("uid", QStringLiteral("u2")),
        with("channel_type", -1), with("channel_type", 0), with("channel_type", 3),
        with("channel_type", Q_INT64_C(0x100000002)), without("uid"), without("channel_type"),
        without("channel_id"), without("chat_input")}) {
    // The pane may already show a conversation, so a refusal is measured as no change and not as
    // an empty id.
    const QString before = Chat().channelID();
    main_->restoreUserActivityState(UserActivity{UserActivity::kChatViewType, refused});
    EXPECT_EQ(Chat().channelID(), before);
    EXPECT_EQ(ChatInput(), QString());
  }
  // Shows that d2 was not selected beforehand, so the selection checked below comes from the valid
  // activity.
  EXPECT_NE(List().selectedChannel(), ConversationRef({BXCChannelTypeIM, QStringLiteral("d2")}));

  main_->restoreUserActivityState(UserActivity{UserActivity::kChatViewType, valid});
  EXPECT_EQ(List().sessionOutlineView().selectedRow(), 8);
  EXPECT_EQ(Chat().channelID(), QStringLiteral("d2"));
  EXPECT_EQ(ChatInput(), QStringLiteral("half a sentence"));
}

// The list's reads of the cache land on their own time: a conversation
// handed over at start or picked while a read is on its way keeps the chat
// pane and its draft when the read lands, the list's row follows it, and a
// later pick switches the pane.
TEST_F(MainViewControllerTest, AConversationChosenBeforeTheListsReadLandsKeepsThePane) {
  // While the gate stands, the list's cache reads are held back. The optional lets the test open
  // it at a chosen moment and put up another one later.
  std::optional<ListReadGate> gate(std::in_place, kAppWait);
  ShowMain();
  ASSERT_TRUE(WaitFor([this] { return Listings("/api/channels?filter=all") == 1; }));
  // Makes sure that a read is really under way, so the handover falls between its start and its
  // landing.
  ASSERT_TRUE(gate->WaitForHeld(1));
  main_->restoreUserActivityState(
      UserActivity{UserActivity::kChatViewType,
                   {{"uid", QStringLiteral("u1")},
                    {"channel_type", 2},
                    {"channel_id", QStringLiteral("d2")},
                    {"chat_input", QStringLiteral("half a sentence")}}});
  // Releases the held read, which now lands after the handover and must not undo it.
  gate.reset();
  ASSERT_TRUE(WaitFor([this] { return ListReadsLanded(); }));
  DrainEvents();
  EXPECT_EQ(Chat().channelID(), QStringLiteral("d2"));
  EXPECT_EQ(ChatInput(), QStringLiteral("half a sentence"));
  EXPECT_EQ(List().selectedChannel(), ConversationRef({BXCChannelTypeIM, QStringLiteral("d2")}));
  EXPECT_EQ(List().sessionOutlineView().selectedRow(), 8);

  // Second round, with a click in place of a handover. The gate has to be up before the reload, or
  // the read could land before the click.
  gate.emplace(kAppWait);
  List().reloadSessions();
  ASSERT_TRUE(gate->WaitForHeld(1));
  ClickRow(6);
  ASSERT_EQ(Chat().channelID(), QStringLiteral("c2"));
  // Typed while the read is still held, so a pane rebuilt when it lands would lose the text.
  QTest::keyClicks(&Input(), QStringLiteral("a draft"));
  gate.reset();
  // ListReadsLanded would not do more here: the count is past two since the first round, so what
  // matters is that the held read is no longer on its way.
  ASSERT_TRUE(WaitFor([this] { return !List().cacheReadOnItsWay(); }));
  DrainEvents();
  EXPECT_EQ(Chat().channelID(), QStringLiteral("c2"));
  EXPECT_EQ(ChatInput(), QStringLiteral("a draft"));
  EXPECT_EQ(List().sessionOutlineView().selectedRow(), 6);

  // With no read pending, a pick must still switch the pane: keeping the earlier choice must not
  // pin it.
  ClickRow(10);
  EXPECT_EQ(Chat().channelID(), QStringLiteral("g1"));
  EXPECT_EQ(List().sessionOutlineView().selectedRow(), 10);
}

TEST_F(MainViewControllerTest, NothingReachesADeletedMainView) {
  MakeMain();
  // The unread change and the message follow the deletion, so a subscription left behind would be
  // called on a dead object.
  main_.reset();
  BXCChatManager::sharedManager()->setNumUnread(3, "c2");
  Inject(DirectStanza("late", "u2", "d2"));
  // The count in the cache proves that the stanza was handled, so the test does not end before it
  // could reach a leftover observer.
  ASSERT_TRUE(WaitFor(
      [] { return BXCChatManager::sharedManager()->numUnreadInChannelFromCache("d2") == 1; }));
  DrainEvents();
}

}  // namespace
}  // namespace brixo::test
