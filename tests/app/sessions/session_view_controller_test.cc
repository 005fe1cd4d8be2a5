#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/channels/AvatarInitials.h"
#include "app/chat/ChatViewController.h"
#include "app/kit/Additions/StringAddition.h"
#include "app/kit/Animation.h"
#include "app/kit/BXKNotificationCenter.h"
#include "app/kit/BackgroundWork.h"
#include "app/kit/Constants.h"
#include "app/kit/DockBadge.h"
#include "app/kit/ScreenNotificationCenter.h"
#include "app/kit/TeamNames.h"
#include "app/kit/ViewController/ViewController.h"
#include "app/kit/ViewController/WindowController.h"
#include "app/kit/Views/BXKSearchField.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/kit/WindowManager.h"
#include "app/sessions/SessionIMCellView.h"
#include "app/sessions/SessionSearchCellView.h"
#include "cocoa/BXCChannel.h"
#include "cocoa/BXCChannelManager.h"
#include "cocoa/BXCConversationListReader.h"
#include "cocoa/BXCIM.h"
#include "cocoa/BXCIMManager.h"
#include "cocoa/BXCUser.h"
#include "cocoa/BXCUserManager.h"
#include "cocoa/Chat/BXCChatManager.h"
#include "cocoa/Chat/BXCMessage.h"
#include "core/director/director.h"
#include "core/user/user_manager.h"
#include "support/database_holder.h"
#include "support/list_read_gate.h"
#include "tests/app/support/conversation_refs.h"
#include "tests/app/support/notification_server.h"
#include "tests/app/support/session_list_fixture.h"

namespace brixo::test {
namespace {

ConversationRef None() { return {}; }

struct StateRecorder : BXCDirectorDelegate {
  void connectionStateDidChanged(std::shared_ptr<BXCDirector>, BXCConnectionState state) override {
    disconnected = disconnected || state == BXCConnectionStateDisconnected;
  }
  void connectionWasReplaced(std::shared_ptr<BXCDirector>) override { replaced = true; }
  bool disconnected = false;
  bool replaced = false;
};

// Counts the channel messages routed; registered after the list, it hears
// each one after the list did.
struct ArrivalCounter : BXCChatManagerDelegate {
  void didReceiveChannelMessage(BXCChatManager&, std::shared_ptr<BXCMessage>) override {
    ++arrived;
  }
  int arrived = 0;
};

// Every line Qt logs while it lives, whatever the categories let through.
class PlainLog {
 public:
  PlainLog() : previous_(qInstallMessageHandler(Keep)) { lines().clear(); }
  ~PlainLog() { qInstallMessageHandler(previous_); }
  PlainLog(const PlainLog&) = delete;
  PlainLog& operator=(const PlainLog&) = delete;

  static QStringList& lines() {
    static QStringList kept;
    return kept;
  }

 private:
  static void Keep(QtMsgType, const QMessageLogContext&, const QString& line) {
    lines().append(line);
  }
  QtMessageHandler previous_;
};

class SessionViewControllerTest : public SessionListTest {
 protected:
  std::shared_ptr<BXCChatManager> Chat() const { return BXCChatManager::sharedManager(); }

  void Post(const QString& name, const QVariant& object = {}) {
    ScreenNotificationCenter::defaultCenter().post(name, object);
  }

  QLineEdit& SearchText() const {
    auto* const row =
        dynamic_cast<SessionSearchCellView*>(list_->sessionOutlineView().rowViewAtRow(0, true));
    EXPECT_NE(row, nullptr);
    return row->searchField()->searchTextField();
  }

  int ListHeight() const { return list_->sessionOutlineView().height(); }
};

TEST_F(SessionViewControllerTest, SectionsHoldTheListedConversationsInCacheOrder) {
  MakeList();
  const std::vector<ConversationRef> expected = {
      None(),        None(), Conv(1, "c1"), Conv(2, "d3"), Conv(1, "g3"), None(),
      Conv(1, "c2"), None(), Conv(2, "d2"), None(),        Conv(1, "g1")};
  EXPECT_EQ(Rows(), expected);
  EXPECT_EQ(RowTexts(),
            QStringList({"Search", "STARRED", "#general", "Cleo", "ops", "CHANNELS", "#random",
                         "DIRECT MESSAGES", "Bob", "PRIVATE GROUPS", "launch"}));
  EXPECT_EQ(list_->teamNameLabel().text(), QStringLiteral("Acme"));
  for (const char* excluded : {"c3", "g2"}) {
    EXPECT_EQ(list_->sessionItem().rowForChannelID(QString::fromLatin1(excluded)), -1) << excluded;
  }
}

// "gеneral" (a Cyrillic е) beside "general": both are marked as drawn like
// another name of the team. A member whose name holds line breaks shows on
// one line, unlike the member whose name it holds.
TEST_F(SessionViewControllerTest, LookAlikesAreMarkedAndANameWithLineBreaksIsOneLine) {
  Json data = TeamData();
  data["channels"].push_back(ChannelJson("c8", "g\u0435neral", true, true, false, false));
  data["users"].push_back(
      {{"uid", "u8"}, {"name", "eve"}, {"display_name", "Eve\nBob\nsays"}, {"status", 1}});
  data["ims"].push_back(IMJson("d8", "u8", false));
  FillCaches(data);
  Reply("GET", "/api/sessions", {{"code", 200}, {"data", data["ims"]}});
  Reply("GET", "/api/channels?filter=all", {{"code", 200}, {"data", data["channels"]}});
  MakeList();
  const QStringList texts = RowTexts();
  for (const QString& shown :
       {QStringLiteral("#general \u26A0"), QStringLiteral("#g\u0435neral \u26A0"),
        QStringLiteral("#random"), QStringLiteral("Bob"),
        QStringLiteral("Eve[U+000A]Bob[U+000A]says")}) {
    EXPECT_TRUE(texts.contains(shown))
        << shown.toStdString() << " in " << texts.join(QLatin1Char('|')).toStdString();
  }
  BXKTableView& table = list_->sessionOutlineView();
  auto* const bob =
      dynamic_cast<SessionIMCellView*>(table.rowViewAtRow(texts.indexOf("Bob"), true));
  auto* const eve = dynamic_cast<SessionIMCellView*>(
      table.rowViewAtRow(texts.indexOf("Eve[U+000A]Bob[U+000A]says"), true));
  ASSERT_NE(bob, nullptr);
  ASSERT_NE(eve, nullptr);
  const QFontMetrics metrics(eve->nameLabel()->font());
  const QRect room(0, 0, 4000, 4000);
  EXPECT_EQ(metrics.boundingRect(room, 0, eve->nameLabel()->text()).height(),
            metrics.boundingRect(room, 0, bob->nameLabel()->text()).height());
  EXPECT_NE(bob->grab().toImage(), eve->grab().toImage());
}

TEST_F(SessionViewControllerTest, SelectionMarksReadOnlyWhatHasUnreadAndIsRemembered) {
  MakeList();
  // Loading, appearing and the server's listings each select the first row.
  ASSERT_EQ(SelectedRow(), 2);
  ASSERT_FALSE(delegate_.heard.empty());
  for (const ConversationRef& heard : delegate_.heard) EXPECT_EQ(heard, Conv(1, "c1"));
  DrainEvents();
  EXPECT_TRUE(TakeReadCursors().isEmpty()) << "nothing unread in general";

  Chat()->setNumUnread(2, "d2");
  Chat()->setNumAllUnread(1, "c2");
  QTest::mouseClick(list_->sessionOutlineView().viewport(), Qt::LeftButton, {},
                    list_->sessionOutlineView().rectOfRow(8).center());
  EXPECT_EQ(delegate_.heard.back(), Conv(2, "d2"));
  ASSERT_TRUE(WaitFor([this] { return TakeReadCursors() == QStringList{"d2"}; }));
  EXPECT_EQ(Chat()->numUnreadInChannelFromCache("d2"), 0u);
  EXPECT_EQ(Chat()->numAllUnreadInChannelFromCache("c2"), 1u) << "only the selected one";

  // Titles and the search row take no click.
  QTest::mouseClick(list_->sessionOutlineView().viewport(), Qt::LeftButton, {},
                    list_->sessionOutlineView().rectOfRow(5).center());
  EXPECT_EQ(SelectedRow(), 8);

  list_->reloadSessions();
  ASSERT_TRUE(WaitFor([this] { return !list_->cacheReadOnItsWay(); }));
  EXPECT_EQ(SelectedRow(), 8) << "the remembered conversation stays selected";
  list_->selectChannel(BXCChannelTypeChannel, QStringLiteral("g3"));
  EXPECT_EQ(SelectedRow(), 4);
  list_->selectChannel(BXCChannelTypeIM, QStringLiteral("d2"));
  EXPECT_EQ(SelectedRow(), 8);
  const size_t heard = delegate_.heard.size();
  list_->selectChannel(BXCChannelTypeChannel, QStringLiteral("nowhere"));
  EXPECT_EQ(SelectedRow(), 8);
  EXPECT_EQ(delegate_.heard.size(), heard);
}

TEST_F(SessionViewControllerTest, LeavingTheSelectedConversationSelectsTheFirstOne) {
  Reply("PUT", "/api/channels/c2/leave", {{"code", 200}});
  MakeList();
  list_->selectChannel(BXCChannelTypeChannel, QStringLiteral("c2"));
  delegate_.heard.clear();
  ChatViewController chat;
  chat.setDelegate(list_.get());
  chat.reportLeave(QStringLiteral("c2"));
  ASSERT_TRUE(WaitFor([this] { return list_->sessionItem().rowForChannelID("c2") == -1; }));
  // The list and the chat pane show the same conversation again.
  EXPECT_EQ(delegate_.heard, std::vector<ConversationRef>({Conv(1, "c1")}));
  EXPECT_EQ(SelectedRow(), 2);
  EXPECT_EQ(list_->selectedChannel(), Conv(1, "c1"));
}

TEST_F(SessionViewControllerTest, SearchFiltersAndKeepsTypingInTheField) {
  MakeList();
  const std::vector<ConversationRef> heard = delegate_.heard;
  QLineEdit& field = SearchText();
  field.setFocus();
  QTest::keyClicks(&field, QStringLiteral("gen"));
  ASSERT_TRUE(WaitFor([this] {
    return RowTexts() == QStringList({"Search", "STARRED", "#general"});
  }));
  ASSERT_TRUE(WaitFor([this] { return list_->view()->focusWidget() == &SearchText(); }));
  EXPECT_EQ(SearchText().text(), QStringLiteral("gen"));
  EXPECT_EQ(SearchText().cursorPosition(), 3);
  EXPECT_FALSE(SearchText().hasSelectedText());

  // A character of two UTF-16 units still leaves the caret at the end. A
  // key narrows what the list holds: it waits for no read of the cache.
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, emoji);
  {
    DatabaseHolder holder(kAppWait);
    QApplication::sendEvent(&SearchText(), &press);
    ASSERT_TRUE(WaitFor([this] { return RowTexts() == QStringList({"Search"}); }));
    EXPECT_TRUE(holder.StillHeld()) << "the key waited for the cache";
  }
  ASSERT_TRUE(WaitFor([this] { return list_->view()->focusWidget() == &SearchText(); }));
  EXPECT_EQ(SearchText().text(), QStringLiteral("gen") + emoji);
  EXPECT_EQ(SearchText().cursorPosition(), SearchText().text().size());

  EXPECT_EQ(delegate_.heard, heard) << "searching selects nothing";
  EXPECT_EQ(list_->selectedChannel(), Conv(1, "c1"));
}

// The names index as one built anew from a whole read of the cache holds it.
LookAlikeIndex IndexOfWholeRead() {
  std::vector<TeamNames::Entry> entries;
  for (const auto& user : BXCUserManager::defaultManager()->fetchUsersFromCache()) {
    entries.push_back(TeamNames::entryOf(*user));
  }
  for (const auto& channel : BXCChannelManager::defaultManager()->fetchChannelsFromCache()) {
    entries.push_back(TeamNames::entryOf(*channel));
  }
  LookAlikeIndex index;
  index.update(entries);
  return index;
}

// Once the names' worker took the reads on their way, and the rows drawn
// again as it marked them.
void WaitForNames() {
  bxk::serialPool().waitForDone();
  DrainEvents();
}

// Seeded members added, renamed (often to a name drawn like another, the
// direct message's peer among them) and removed after the first read reach
// the names and the list through reads of the changes alone: after each
// reload the index equals one built from a whole read, the direct message
// shows its peer's name as it now stands, and the reads stay in the
// session's series, each past the one before.
TEST_F(SessionViewControllerTest, MembersChangedAfterTheFirstReadReachTheNamesAndTheList) {
  MakeList();
  WaitForNames();
  BXCUserManager::ReadMark read = TeamNames::membersRead();
  ASSERT_NE(read.series, 0U);
  ASSERT_EQ(TeamNames::snapshot(), IndexOfWholeRead());
  const std::vector<std::string> names = {"Bob",     "B\u043Eb",      "bob ", "Dan", "D\u0430n",
                                          "general", "gen\u200Beral", "Cleo", "rn",  "m"};
  BXCUserManager& users = *BXCUserManager::defaultManager();
  std::mt19937 random(7);
  const auto pick = [&](size_t count) { return static_cast<size_t>(random() % count); };
  const auto member = [&](const std::string& uid) {
    return BXCUser::createWithUserID(uid, "name-" + uid, names[pick(names.size())],
                                     uid + "@brixo.test", "", 1, 1, "", "", "");
  };
  std::string peer = "Bob";
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    for (size_t change = pick(4) + 1; change > 0; --change) {
      const std::string uid = "m" + std::to_string(pick(8));
      switch (pick(4)) {
        case 0:
          users.saveUserListToCache({member(uid)});
          break;
        case 1:
          users.updateUserInCache(*member(uid));
          break;
        case 2:
          Director::DefaultDirector()->user_manager()->DeleteUserFromCacheByUid(uid, 0);
          break;
        default: {
          const std::shared_ptr<BXCUser> bob = member("u2");
          users.updateUserInCache(*bob);
          peer = bob->displayName();
          break;
        }
      }
    }
    list_->reloadSessions();
    ASSERT_TRUE(WaitFor([this] { return !list_->cacheReadOnItsWay(); }));
    WaitForNames();
    const BXCUserManager::ReadMark now = TeamNames::membersRead();
    EXPECT_EQ(now.series, read.series) << "a read came whole";
    EXPECT_GT(now.generation, read.generation);
    read = now;
    EXPECT_EQ(TeamNames::snapshot(), IndexOfWholeRead());
    EXPECT_TRUE(RowTexts().contains(bxk::shownName(peer)))
        << peer << " in " << RowTexts().join(QLatin1Char('|')).toStdString();
  }
}

// The list reads the cache off the GUI thread: a reload returns while the
// database is held elsewhere and shows its rows once the database is free;
// a list destroyed before its read ends hears nothing of it.
TEST_F(SessionViewControllerTest, TheCacheIsReadOffTheGuiThreadAndALostListHearsNothing) {
  MakeList();
  const QStringList everything = RowTexts();
  {
    DatabaseHolder holder(kAppWait);
    list_->reloadSessions();
    EXPECT_TRUE(holder.StillHeld()) << "the cache was read on the GUI thread";
    EXPECT_TRUE(list_->cacheReadOnItsWay());
  }
  ASSERT_TRUE(WaitFor([this] { return !list_->cacheReadOnItsWay(); }));
  EXPECT_EQ(RowTexts(), everything);

  const size_t heard = delegate_.heard.size();
  {
    DatabaseHolder holder(kAppWait);
    list_->reloadSessions();
    list_.reset();
  }
  BXCConversationListReader::waitForReads();
  DrainEvents();
  EXPECT_EQ(delegate_.heard.size(), heard);
}

// What a read brings is drawn from what it read: the rows, the direct
// messages' names and presence and the team's names reach no cache on the
// GUI thread, which would wait here for the held database.
TEST_F(SessionViewControllerTest, DrawingWhatAReadBroughtReadsNoCache) {
  MakeList();
  const QStringList everything = RowTexts();
  ListReadGate gate(kAppWait);
  list_->reloadSessions();
  ASSERT_TRUE(gate.WaitForHeld(1));
  DatabaseHolder holder(kAppWait);
  gate.Release();
  ASSERT_TRUE(WaitFor([this] { return !list_->cacheReadOnItsWay(); }));
  list_->userStatusChanged(*BXCUser::createWithUserID("u2", "bob", "Bob", "", "", 0, 1, "", "", ""),
                           BXCStatusTypeBusy);
  list_->sessionOutlineView().reloadData();
  DrainEvents();
  EXPECT_EQ(RowTexts(), everything);
  EXPECT_TRUE(holder.StillHeld()) << "the GUI thread waited for the cache";
}

// However many conversations a team has, the list makes widgets only for
// the rows near what shows, at the top and scrolled to the end: the GUI
// thread's share of a sign-in does not grow with them.
TEST_F(SessionViewControllerTest, WidgetsAreMadeOnlyForTheRowsNearTheView) {
  constexpr int kMany = 400;
  Json channels = TeamData()["channels"];
  Json added = Json::array();
  for (int i = 0; i < kMany; ++i) {
    added.push_back(ChannelJson("cm" + std::to_string(i), "many-" + std::to_string(i), true, true,
                                false, false));
    channels.push_back(added.back());
  }
  FillCaches({{"channels", added}});
  Reply("GET", "/api/channels?filter=all", {{"code", 200}, {"data", channels}});
  MakeList();
  BXKTableView& table = list_->sessionOutlineView();
  ASSERT_GT(table.numberOfRows(), kMany);
  // The rows of a screen, with one screen above and one below them, each
  // with a widget kept for reuse at most.
  const int bound = 2 * 3 * (table.viewport()->height() / 28 + 2);
  const auto made = [&table] {
    DrainEvents();
    return static_cast<int>(table.viewport()->findChildren<BXKTableRowView*>().size());
  };
  EXPECT_LE(made(), bound);
  table.scrollToEnd();
  EXPECT_NE(table.rowViewAtRow(table.numberOfRows() - 1, false), nullptr);
  EXPECT_LE(made(), bound);
}

// The pane announces a conversation when it changes: a reload whose read
// lands with the same conversation still shown, from the server's listing or
// any other, tells the pane nothing, however late it lands.
TEST_F(SessionViewControllerTest, AReloadLandingOnTheConversationShownTellsThePaneNothing) {
  MakeList();
  for (const ConversationRef& shown : {Conv(1, "c1"), Conv(2, "d2")}) {
    SCOPED_TRACE(shown.id.toStdString());
    list_->selectChannel(shown.type, shown.id);
    DrainEvents();
    const std::vector<ConversationRef> heard = delegate_.heard;
    std::optional<ListReadGate> gate(std::in_place, kAppWait);
    list_->reloadSessions();
    ASSERT_TRUE(gate->WaitForHeld(1));
    gate.reset();
    ASSERT_TRUE(WaitFor([this] { return !list_->cacheReadOnItsWay(); }));
    bool listed = false;
    list_->_refreshSessionOutlineViewViaNetwork([&listed] { listed = true; });
    ASSERT_TRUE(WaitFor([&] { return listed && !list_->cacheReadOnItsWay(); }));
    DrainEvents();
    EXPECT_EQ(delegate_.heard, heard);
    EXPECT_EQ(list_->selectedChannel(), shown);
    EXPECT_EQ(SelectedRow(), list_->sessionItem().rowForChannelID(shown.id));
  }
}

// A conversation chosen while the list's read is on its way stays chosen
// when the read lands: the read selects its row and tells no one, whether
// the conversation was clicked, handed over or asked for by a join; a join's
// row the read brings is selected unless a choice followed the join.
TEST_F(SessionViewControllerTest, AReadLandingLateFollowsTheConversationChosenMeanwhile) {
  MakeList();
  const auto click = [this](int row) {
    QTest::mouseClick(list_->sessionOutlineView().viewport(), Qt::LeftButton, {},
                      list_->sessionOutlineView().rectOfRow(row).center());
  };
  // Cached now, listed only by the reads started after.
  const auto newChannel = [](const char* id) {
    BXCChannelManager::defaultManager()->saveChannelToCache(
        *BXCChannel::createWithChannelID(id, id, 1, "u1", true, true, false, false));
  };
  const auto join = [this, newChannel](const char* id) {
    newChannel(id);
    Post(channelDidJoinNotification(), QString::fromLatin1(id));
  };
  struct Case {
    const char* name;
    std::function<void()> choose;
    ConversationRef chosen;
  };
  const std::vector<Case> cases = {
      {"a click", [&] { click(8); }, Conv(2, "d2")},
      {"a hand-over", [this] { list_->selectChannel(BXCChannelTypeChannel, "g3"); }, Conv(1, "g3")},
      {"a hand-over of one not listed yet",
       [this] {
         BXCIMManager::defaultManager()->saveIMToCache(
             *BXCIM::createWithIMID("d9", "u1", "u3", false));
         list_->selectChannel(BXCChannelTypeIM, "d9");
       },
       Conv(2, "d9")},
      {"a notification's click", [this] { list_->didActivateNotification("c2"); }, Conv(1, "c2")},
      {"a click after a join",
       [&] {
         join("j1");
         click(8);
       },
       Conv(2, "d2")},
      {"a join alone", [&] { join("j2"); }, Conv(1, "j2")},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    list_->selectChannel(BXCChannelTypeChannel, "c1");
    std::optional<ListReadGate> gate(std::in_place, kAppWait);
    // Two reads on their way: only the newer lands.
    list_->reloadSessions();
    ASSERT_TRUE(gate->WaitForHeld(1));
    list_->reloadSessions();
    test.choose();
    const std::vector<ConversationRef> heard = delegate_.heard;
    gate.reset();
    ASSERT_TRUE(WaitFor([this] { return !list_->cacheReadOnItsWay(); }));
    DrainEvents();
    std::vector<ConversationRef> expected = heard;
    if (expected.back() != test.chosen) expected.push_back(test.chosen);
    EXPECT_EQ(delegate_.heard, expected);
    EXPECT_EQ(list_->selectedChannel(), test.chosen);
    EXPECT_GE(SelectedRow(), 0);
    EXPECT_EQ(SelectedRow(), list_->sessionItem().rowForChannelID(test.chosen.id));
  }
}

// A channel made or joined, or a direct message opened, lists everything
// again: the search row must not go on showing a filter no longer applied.
TEST_F(SessionViewControllerTest, AReloadOfTheWholeListEmptiesTheSearchField) {
  MakeList();
  const QStringList everything = RowTexts();
  for (const QString& name : {channelDidCreateNotification(), channelDidJoinNotification(),
                              groupDidCreateNotification(), dmDidOpenNotification()}) {
    SCOPED_TRACE(name.toStdString());
    SearchText().setFocus();
    QTest::keyClicks(&SearchText(), QStringLiteral("gen"));
    ASSERT_TRUE(WaitFor([this] {
      return RowTexts() == QStringList({"Search", "STARRED", "#general"});
    }));
    Post(name, QStringLiteral("c2"));
    ASSERT_TRUE(WaitFor([&] { return RowTexts() == everything; }));
    EXPECT_EQ(SearchText().text(), QString());
  }
}

TEST_F(SessionViewControllerTest, MessagesMarkTheOpenConversationReadAndBringNewOnesIn) {
  MakeList();
  list_->selectChannel(BXCChannelTypeIM, QStringLiteral("d2"));
  Chat()->setNumUnread(3, "c2");
  TakeReadCursors();

  // Selected and visible: read at once; the badge keeps the other unread.
  Inject(DirectStanza("m1", "u2", "d2"));
  ASSERT_TRUE(WaitFor([this] { return TakeReadCursors() == QStringList{"d2"}; }));
  EXPECT_EQ(Chat()->numUnreadInChannelFromCache("d2"), 0u);
  EXPECT_EQ(DockBadge::shared().lastCount(), 3u);

  // Inactive: a direct message stays unread, a channel message does not.
  Post(appDidResignActiveNotification());
  Inject(DirectStanza("m2", "u2", "d2"));
  ASSERT_TRUE(WaitFor([this] { return Chat()->numUnreadInChannelFromCache("d2") == 1; }));
  list_->selectChannel(BXCChannelTypeChannel, QStringLiteral("c1"));
  TakeReadCursors();
  Inject(ChannelStanza("m3", "c1", "u2"));
  ASSERT_TRUE(WaitFor([this] { return TakeReadCursors() == QStringList{"c1"}; }));

  // Unlisted conversations fetch the listings; the system channel never does.
  Inject(ChannelStanza("m4", "sysadmin", "u2"));
  Inject(ChannelStanza("m5", "c9", "u2"));
  ASSERT_TRUE(WaitFor([this] { return Listings("/api/channels?filter=all") == 2; }));
  EXPECT_EQ(Listings("/api/sessions"), 2);
  Reply("POST", "/api/session", {{"code", 200}, {"data", IMJson("d9", "u4", false)}});
  Inject(DirectStanza("m6", "u4", "d9"));
  std::optional<Json> opened;
  ASSERT_TRUE(WaitFor([this, &opened] {
    opened = service().TakeEvent(IsRequest("POST", "/api/session"));
    return opened.has_value();
  }));
  EXPECT_EQ(Json::parse(json::Text(*opened, "body")), Json({{"uid", "u4"}}));
  ASSERT_TRUE(WaitFor([this] { return Listings("/api/channels?filter=all") == 3; }));
  DrainEvents();
  EXPECT_EQ(Listings("/api/sessions"), 3);
  EXPECT_EQ(Listings("/api/channels?filter=all"), 3) << "sysadmin fetched nothing";
}

TEST_F(SessionViewControllerTest, ABurstInTheOpenConversationIsMarkedReadOnceAndLogsNothing) {
  constexpr int kBurst = 40;
  MakeList();
  list_->selectChannel(BXCChannelTypeChannel, QStringLiteral("c1"));
  DrainEvents();
  TakeReadCursors();
  const auto counter = std::make_shared<ArrivalCounter>();
  Chat()->addDelegateForChannelMessage(counter);
  // Nothing is marked until the test says so.
  list_->setReadMarkDelay(std::chrono::hours(1));

  std::string burst;
  for (int i = 0; i < kBurst; ++i) burst += ChannelStanza("b" + std::to_string(i), "c1", "u2");
  {
    const PlainLog log;
    Inject(burst);
    ASSERT_TRUE(WaitFor([&] { return counter->arrived == kBurst; }));
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
  }
  EXPECT_EQ(Chat()->numUnreadInChannelFromCache("c1"), 0u);
  EXPECT_EQ(Chat()->numAllUnreadInChannelFromCache("c1"), 0u) << "the open row shows no unread";
  DrainEvents();
  EXPECT_TRUE(TakeReadCursors().isEmpty()) << "no read mark per message";

  list_->setReadMarkDelay(std::chrono::milliseconds(0));
  QStringList cursors;
  ASSERT_TRUE(WaitFor([&] {
    cursors += TakeReadCursors();
    return !cursors.isEmpty();
  }));
  DrainEvents();
  cursors += TakeReadCursors();
  EXPECT_EQ(cursors, QStringList{"c1"});
  Chat()->removeChannelMessageDelegate(counter);
}

TEST_F(SessionViewControllerTest, ASelectionChangeInsideTheWaitMarksAtOnceAndLaterArrivalsStay) {
  MakeList();
  list_->selectChannel(BXCChannelTypeChannel, QStringLiteral("c1"));
  DrainEvents();
  TakeReadCursors();
  const auto counter = std::make_shared<ArrivalCounter>();
  Chat()->addDelegateForChannelMessage(counter);
  list_->setReadMarkDelay(std::chrono::hours(1));
  Inject(ChannelStanza("seen", "c1", "u2"));
  ASSERT_TRUE(WaitFor([&] { return counter->arrived == 1; }));
  DrainEvents();
  ASSERT_TRUE(TakeReadCursors().isEmpty()) << "the mark waits";

  const int random = list_->sessionItem().rowForChannelID(QStringLiteral("c2"));
  QTest::mouseClick(list_->sessionOutlineView().viewport(), Qt::LeftButton, {},
                    list_->sessionOutlineView().rectOfRow(random).center());
  ASSERT_EQ(list_->selectedChannel(), Conv(1, "c2"));
  ASSERT_TRUE(WaitFor([this] { return TakeReadCursors() == QStringList{"c1"}; }))
      << "the waiting mark goes when the user leaves";

  Inject(ChannelStanza("late", "c1", "u2"));
  ASSERT_TRUE(WaitFor([&] { return counter->arrived == 2; }));
  list_->setReadMarkDelay(std::chrono::milliseconds(0));
  DrainEvents();
  EXPECT_TRUE(TakeReadCursors().isEmpty());
  EXPECT_EQ(Chat()->numAllUnreadInChannelFromCache("c1"), 1u)
      << "what arrived after the user left stays unread";
  Chat()->removeChannelMessageDelegate(counter);
}

TEST_F(SessionViewControllerTest, TheBannerFollowsTheConnectionAndReconnectsOnlyWhenDisconnected) {
  Animation::setDefaultDurationMs(20);
  MakeList();
  QPushButton& banner = list_->disConnectionButton();
  const int full = ListHeight();
  const auto settled = [this](int height) {
    return WaitFor([this, height] { return ListHeight() == height; });
  };
  EXPECT_TRUE(banner.isHidden()) << "out of the tree and the keyboard's order";
  list_->handleConnectToXMPPStateChange(BXCConnectionStateConnecting);
  ASSERT_TRUE(settled(full - 33));
  EXPECT_EQ(banner.text(), QStringLiteral("Connecting..."));
  EXPECT_EQ(banner.y(), 0);
  EXPECT_FALSE(banner.isHidden());
  // Disconnected, the banner says on a line of its own what a click does.
  const QString disconnected = QStringLiteral("Disconnected!\nClick to connect again");
  list_->handleConnectToXMPPStateChange(BXCConnectionStateDisconnected);
  EXPECT_EQ(banner.text(), disconnected);
  DrainEvents();
  EXPECT_EQ(ListHeight(), full - 54) << "the list makes room for the second line";
  EXPECT_EQ(banner.height(), 54);
  list_->handleConnectToXMPPStateChange(BXCConnectionStateConnected);
  ASSERT_TRUE(settled(full));
  EXPECT_EQ(banner.y(), -10);
  EXPECT_TRUE(WaitFor([&] { return banner.isHidden(); }));
  EXPECT_EQ(banner.text(), disconnected);
  EXPECT_EQ(list_->sessionOutlineView().geometry().bottom(),
            list_->sessionOutlineView().parentWidget()->rect().bottom());

  // A click while connecting does nothing.
  list_->handleConnectToXMPPStateChange(BXCConnectionStateConnecting);
  banner.click();
  EXPECT_EQ(list_->connectionState(), BXCConnectionStateConnecting);

  // The server drops the session: disconnected; a click reconnects.
  service().Command({{"op", "kick"}, {"uid", "u1"}, {"mode", "abort"}});
  ASSERT_TRUE(
      WaitFor([this] { return list_->connectionState() == BXCConnectionStateDisconnected; }));
  banner.click();
  EXPECT_EQ(banner.text(), QStringLiteral("Connecting..."));
  ASSERT_TRUE(WaitFor([this] { return list_->connectionState() == BXCConnectionStateConnected; },
                      std::chrono::seconds(10)));
  ASSERT_TRUE(settled(full));

  service().Command({{"op", "set"}, {"accept", "refuse"}, {"port", "xmpp"}});
  list_->handleConnectToXMPPStateChange(BXCConnectionStateDisconnected);
  banner.click();
  ASSERT_TRUE(WaitFor([this] { return list_->connectionState() == BXCConnectionStateDisconnected; },
                      std::chrono::seconds(10)));
  EXPECT_EQ(banner.text(), disconnected);
  Animation::setDefaultDurationMs(250);
}

// The search field shows whole whatever else the column shows: the banner
// on one line or two, also when the second line comes while the first still
// slides in; a scroll bar beside the sections; a narrow or a wide column.
TEST_F(SessionViewControllerTest, TheSearchFieldShowsWholeInEveryState) {
  const int duration = Animation::defaultDurationMs();
  Animation::setDefaultDurationMs(Animation::kProgramDurationMs);
  MakeList();
  BXKTableView& list = list_->sessionOutlineView();
  QWidget& area = *list.parentWidget();
  const QPushButton& banner = list_->disConnectionButton();
  const auto settle = [&area] {
    EXPECT_TRUE(WaitFor([&area] {
      const QList<QPropertyAnimation*> moves = area.findChildren<QPropertyAnimation*>();
      return std::none_of(moves.begin(), moves.end(), [](const QPropertyAnimation* move) {
        return move->state() == QAbstractAnimation::Running;
      });
    }));
    DrainEvents();
  };
  const auto expectWhole = [&](const std::string& state) {
    settle();
    auto* const row = dynamic_cast<SessionSearchCellView*>(list.rowViewAtRow(0, true));
    ASSERT_NE(row, nullptr) << state;
    const QWidget& field = *row->searchField();
    const QRect drawn(field.mapTo(&area, QPoint(0, 0)), field.size());
    const QRect shown(list.viewport()->mapTo(&area, QPoint(0, 0)), list.viewport()->size());
    EXPECT_TRUE(field.isVisible()) << state;
    EXPECT_TRUE(shown.contains(drawn))
        << state << ": field " << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x"
        << drawn.height() << " in a list showing " << shown.x() << "," << shown.y() << " "
        << shown.width() << "x" << shown.height();
    EXPECT_TRUE(banner.isHidden() || !banner.geometry().intersects(drawn))
        << state << ": the banner reaches " << banner.geometry().bottom()
        << ", the field starts at " << drawn.top();
    // Its lines in sight, not cut off by the list under it.
    const int lines = int(banner.text().count(QLatin1Char('\n'))) + 1;
    EXPECT_TRUE(banner.isHidden() || banner.height() >= lines * banner.fontMetrics().lineSpacing())
        << state << ": a banner of " << banner.height() << " for " << lines << " lines";
  };
  // The sections need more than the shorter column's height: a scroll bar.
  for (const QSize& column : {QSize(250, 700), QSize(250, 260), QSize(190, 260), QSize(420, 700)}) {
    const std::string size =
        std::to_string(column.width()) + "x" + std::to_string(column.height()) + ", ";
    list_->view()->resize(column);
    list_->handleConnectToXMPPStateChange(BXCConnectionStateConnected);
    expectWhole(size + "no banner");
    list_->handleConnectToXMPPStateChange(BXCConnectionStateConnecting);
    expectWhole(size + "banner on one line");
    list_->handleConnectToXMPPStateChange(BXCConnectionStateDisconnected);
    expectWhole(size + "banner on two lines");
    list_->handleConnectToXMPPStateChange(BXCConnectionStateConnected);
    list_->handleConnectToXMPPStateChange(BXCConnectionStateConnecting);
    list_->handleConnectToXMPPStateChange(BXCConnectionStateDisconnected);
    expectWhole(size + "second line while the first slides in");
    list_->handleConnectToXMPPStateChange(BXCConnectionStateConnected);
    expectWhole(size + "banner gone");
  }
  Animation::setDefaultDurationMs(duration);
}

// The service hands the session to another sign-in of the account: the
// banner says so and the list stays off, past the first wait after which an
// ordinary loss comes back, until the banner is clicked.
TEST_F(SessionViewControllerTest, TheBannerSaysWhenTheAccountIsInUseElsewhereAndWaitsForAClick) {
  MakeList();
  QPushButton& banner = list_->disConnectionButton();
  service().Command({{"op", "kick"}, {"uid", "u1"}, {"mode", "conflict"}});
  ASSERT_TRUE(
      WaitFor([this] { return list_->connectionState() == BXCConnectionStateDisconnected; }));
  // What a click does is in sight, on a second line, not only in the
  // tooltip; assistive technology reads it as the banner's description.
  const QString state = QStringLiteral("Signed in elsewhere");
  const QString action = QStringLiteral("Click to connect here");
  EXPECT_EQ(banner.text(), state + QLatin1Char('\n') + action);
  for (const QString& line : banner.text().split(QLatin1Char('\n'))) {
    EXPECT_LE(banner.fontMetrics().horizontalAdvance(line), banner.width()) << line.toStdString();
  }
  EXPECT_GE(banner.height(), 2 * banner.fontMetrics().height());
  EXPECT_EQ(banner.toolTip(), state + QLatin1Char('\n') + action);
  EXPECT_EQ(banner.accessibleName(), state);
  EXPECT_EQ(banner.accessibleDescription(), action);
  EXPECT_FALSE(banner.isHidden());
  EXPECT_FALSE(
      WaitFor([this] { return list_->connectionState() != BXCConnectionStateDisconnected; },
              std::chrono::milliseconds(1500)));

  banner.click();
  ASSERT_TRUE(WaitFor([this] { return list_->connectionState() == BXCConnectionStateConnected; },
                      std::chrono::seconds(10)));

  // An ordinary loss is told as before and comes back by itself.
  service().Command({{"op", "kick"}, {"uid", "u1"}, {"mode", "abort"}});
  ASSERT_TRUE(
      WaitFor([this] { return list_->connectionState() == BXCConnectionStateDisconnected; }));
  EXPECT_EQ(banner.text(), QStringLiteral("Disconnected!\nClick to connect again"));
  ASSERT_TRUE(WaitFor([this] { return list_->connectionState() == BXCConnectionStateConnected; },
                      std::chrono::seconds(10)));
}

// Someone on the path writes another sign-in's "conflict" in clear while
// the list reconnects: the list is never told the session went elsewhere,
// connects again by itself within the back-off once the path is clean, and
// a message sent to it afterwards arrives.
TEST_F(SessionViewControllerTest, AConflictWrittenInClearDuringAReconnectIsNotObeyed) {
  MakeList();
  const auto states = std::make_shared<StateRecorder>();
  director_->addConnectionStateDelegate(states);
  const auto counter = std::make_shared<ArrivalCounter>();
  Chat()->addDelegateForChannelMessage(counter);
  const auto opened = [this] {
    size_t count = 0;
    for (const Json& event : service().Events()) count += IsConnection("xmpp", "open")(event);
    return count;
  };
  service().Command({{"op", "set"},
                     {"inject", "before_proceed"},
                     {"inject_xml",
                      "<stream:error><conflict xmlns='urn:ietf:params:xml:ns:xmpp-streams'/>"
                      "</stream:error>"}});
  const size_t before = opened();
  service().Command({{"op", "kick"}, {"uid", "u1"}, {"mode", "abort"}});
  ASSERT_TRUE(WaitFor([&] { return opened() >= before + 2; }, std::chrono::seconds(30)));
  EXPECT_NE(list_->connectionState(), BXCConnectionStateConnected);
  service().Command({{"op", "set"}, {"inject", "none"}});
  ASSERT_TRUE(WaitFor([this] { return list_->connectionState() == BXCConnectionStateConnected; },
                      std::chrono::seconds(30)));
  Inject(ChannelStanza("after", "c1", "u2"));
  ASSERT_TRUE(WaitFor([&] { return counter->arrived == 1; }));
  DrainEvents();
  EXPECT_TRUE(states->disconnected);
  EXPECT_FALSE(states->replaced);
  director_->removeConnectionStateDelegate(states);
  Chat()->removeChannelMessageDelegate(counter);
}

TEST_F(SessionViewControllerTest, ClosingStarringAndOpeningElsewhereReselect) {
  Reply("PUT", "/api/sessions/d2/unstar", {{"code", 200}});
  Reply("DELETE", "/api/sessions/d2", {{"code", 200}});
  Reply("PUT", "/api/channels/c2/star", {{"code", 200}});
  Reply("PUT", "/api/channels/c2/unstar", {{"code", 200}});
  MakeList();
  list_->selectChannel(BXCChannelTypeIM, QStringLiteral("d2"));
  delegate_.heard.clear();
  list_->closeIMSession(QStringLiteral("d2"));
  ASSERT_TRUE(WaitFor([this] { return delegate_.heard.size() >= 2; }));
  EXPECT_EQ(delegate_.heard, std::vector<ConversationRef>({None(), Conv(1, "c1")}));
  EXPECT_EQ(list_->sessionItem().rowForChannelID("d2"), -1);

  // The chat view starred random: it moves into STARRED and stays selected.
  list_->selectChannel(BXCChannelTypeChannel, QStringLiteral("c2"));
  ChatViewController chat;
  chat.setDelegate(list_.get());
  // As the chat view does: the framework stars, then the list hears of it.
  const auto star = [&chat](bool starred) {
    bool done = false;
    const auto finish = [&chat, &done, starred] {
      chat.reportStar(starred, BXCChannelTypeChannel, QStringLiteral("c2"));
      done = true;
    };
    const std::shared_ptr<BXCChannelManager> channels = BXCChannelManager::defaultManager();
    if (starred) {
      channels->starChannelByChannelID("c2", finish, {});
    } else {
      channels->unstarChannelByChannelID("c2", finish, {});
    }
    ASSERT_TRUE(WaitFor([&done] { return done; }));
  };
  star(true);
  ASSERT_TRUE(WaitFor([this] { return list_->sessionItem().rowForChannelID("c2") == 3; }));
  EXPECT_EQ(SelectedRow(), 3);
  star(false);
  ASSERT_TRUE(WaitFor([this] { return list_->sessionItem().rowForChannelID("c2") > 4; }));
  EXPECT_EQ(SelectedRow(), list_->sessionItem().rowForChannelID("c2"));

  Post(dmDidOpenNotification(), QStringLiteral("d3"));
  ASSERT_TRUE(WaitFor([this] { return SelectedRow() == 3; }));
  Post(groupDidJoinNotification(), 42);
  EXPECT_EQ(SelectedRow(), 3) << "no text: only the remembered conversation";

  // The dock selects the conversation the framework names as unread.
  Chat()->setNumUnread(1, "g1");
  Post(dockIconDidClickNotification());
  EXPECT_EQ(list_->selectedChannel(), Conv(1, "g1"));
}

TEST_F(SessionViewControllerTest, ANotificationClickRaisesTheWindowSelectsAndClosesTheRest) {
  NotificationServer server({"body", "actions"});
  if (!server.registered()) GTEST_SKIP() << "no session bus";
  MakeList();
  const std::shared_ptr<WindowController> window =
      WindowController::create(std::make_unique<ViewController>());
  WindowManager::sharedManager().setDefaultWindow(window);
  ASSERT_FALSE(window->window()->isVisible());

  BXKNotificationCenter& center = BXKNotificationCenter::defaultCenter();
  for (const char* session : {"d2", "d3"}) {
    auto message = BXCMessage::create();
    message->setUid("u2");
    message->setToType(BXCChannelTypeIM);
    message->setIMID(session);
    message->setPreview("hi");
    center.notifyMessage(message);
  }
  ASSERT_TRUE(WaitFor([&server] { return server.shown().size() == 2; }));
  const uint clicked = server.shown()[0].id;
  ASSERT_TRUE(
      WaitFor([&center, clicked] { return center.channelIDForNotification(clicked).has_value(); }));
  server.emitActionInvoked(clicked, QStringLiteral("default"));
  ASSERT_TRUE(WaitFor([this] { return SelectedRow() == 8; }));
  EXPECT_TRUE(window->window()->isVisible());
  ASSERT_TRUE(WaitFor([&server] { return server.closed().size() == 2; }));
}

TEST_F(SessionViewControllerTest, PresenceRepaintsOnlyListedDirectMessages) {
  MakeList();
  for (const std::string from : {"u4", "u2"}) {
    service().Command({{"op", "send"},
                       {"to", "u1"},
                       {"xml", "<presence from='" + from + "@" + service().domain() +
                                   "/desk'><show>away</show></presence>"}});
  }
  ASSERT_TRUE(WaitFor([this] {
    auto* const bob =
        dynamic_cast<SessionIMCellView*>(list_->sessionOutlineView().rowViewAtRow(8, true));
    return bob && bob->userStatusView()->userStatus() == BXCStatusTypeAway;
  }));
}

// A direct message whose member has no picture shows the member's initial
// on the member's colour, not a blank box.
TEST_F(SessionViewControllerTest, DirectMessagesWithoutAPictureShowTheMembersInitial) {
  MakeList();
  for (const auto& [row, uid] : {std::pair{3, "u3"}, std::pair{8, "u2"}}) {
    SCOPED_TRACE(uid);
    auto* const cell =
        dynamic_cast<SessionIMCellView*>(list_->sessionOutlineView().rowViewAtRow(row, true));
    ASSERT_NE(cell, nullptr);
    const auto user = BXCUserManager::defaultManager()->fetchUserFromCacheByUID(uid);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(cell->avatarImageView()->pixmap().toImage(),
              AvatarInitials::picture(*user, QSize(36, 36), kAvatarScale).toImage());
  }
}

TEST_F(SessionViewControllerTest, TheAddMenuOpensItsThreeScreens) {
  MakeList();
  const std::unique_ptr<QMenu> menu = list_->addMenu();
  EXPECT_EQ(QAccessible::queryAccessibleInterface(menu.get())->text(QAccessible::Name),
            qtTrId("S_TOOLTIP_ADD"))
      << "a screen reader names the menu as it opens";
  QStringList titles;
  for (QAction* action : menu->actions()) {
    titles.append(action->text());
    action->trigger();
  }
  EXPECT_EQ(titles, QStringList({"Add Chat", "Join Channel", "Create Group"}));
  ASSERT_EQ(app().segues().size(), 3u);
  EXPECT_EQ(app().segues()[0].identifier, QStringLiteral("session2opendm"));
  EXPECT_EQ(app().segues()[1].identifier, QStringLiteral("session2joinchannel"));
  EXPECT_EQ(app().segues()[2].identifier, QStringLiteral("session2joingroup"));
}

TEST_F(SessionViewControllerTest, ListingFailuresAlertOncePerFailingCall) {
  Reply("GET", "/api/channels?filter=all", {{"code", 500}});
  MakeList();
  ASSERT_TRUE(WaitFor([this] { return app().alerts().size() == 1; }));
  Reply("GET", "/api/sessions", {{"code", 500}});
  list_->_refreshSessionOutlineViewViaNetwork();
  ASSERT_TRUE(WaitFor([this] { return app().alerts().size() == 2; }));
  DrainEvents();
  EXPECT_EQ(Listings("/api/channels?filter=all"), 1) << "no channel listing after a failed one";
  EXPECT_EQ(app().alerts().size(), 2);
}

TEST_F(SessionViewControllerTest, NothingReachesADeletedList) {
  MakeList();
  Route("GET", "/api/sessions", {{"hold", true}});
  list_->_refreshSessionOutlineViewViaNetwork();
  WaitHeld();
  list_.reset();
  Release("GET", "/api/sessions");
  service().Command({{"op", "send"},
                     {"to", "u1"},
                     {"xml", "<presence from='u2@" + service().domain() +
                                 "/desk'><show>away</show></presence>"}});
  Chat()->setNumUnread(1, "d2");
  const auto states = std::make_shared<StateRecorder>();
  director_->addConnectionStateDelegate(states);
  service().Command({{"op", "kick"}, {"uid", "u1"}, {"mode", "abort"}});
  ASSERT_TRUE(WaitFor([&states] { return states->disconnected; }));
  DrainEvents();
  director_->removeConnectionStateDelegate(states);
  EXPECT_TRUE(app().alerts().isEmpty());
}

}  // namespace
}  // namespace brixo::test
