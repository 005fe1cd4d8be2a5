/*
 * Sets up a signed-in session list whose cache and service listings hold the same team, and gives
 * tests the means to drive and read it. SetUp() prepares the data and the replies, and a test then
 * calls MakeList() before it uses anything that reads list_. Stanzas built here go in through the
 * service with Inject(). What comes of them is read from the row views, from the list's model or
 * from the requests the service recorded.
 */
#include "tests/app/support/session_list_fixture.h"

#include <QGuiApplication>
#include <QLabel>
#include <QUrlQuery>
#include <QWidget>

#include "app/kit/BXKNotificationCenter.h"
#include "app/kit/ViewController/Storyboard.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/sessions/SessionChannelCellView.h"
#include "app/sessions/SessionHeaderCellView.h"
#include "app/sessions/SessionIMCellView.h"
#include "app/sessions/SessionSearchCellView.h"
#include "cocoa/Chat/BXCChatManager.h"

namespace brixo::test {

namespace {

constexpr char kTail[] =
    "<bx_ft>1</bx_ft><bx_client>3</bx_client><bx_mk>1</bx_mk><bx_ac/>"
    "<tstamp>1700000100.750</tstamp>";
// Both the route answered in SetUp() and the prefix by which TakeReadCursors() knows its requests.
constexpr char kReadCursorPath[] = "/api/messages/unread/clear";

}  // namespace

void SessionListTest::SetUp() {
  AppSessionTest::SetUp();
  // A fatal failure in the base SetUp() returns only from there, so it has to be checked before
  // signing in.
  if (HasFatalFailure()) return;
  director_ = SignIn("u1");
  ASSERT_NE(director_, nullptr);
  // One value feeds both the caches and the listings, so the reload brings the list nothing that
  // differs from its first read.
  const Json data = TeamData();
  FillCaches(data);
  Reply("GET", "/api/sessions", {{"code", 200}, {"data", data["ims"]}});
  Reply("GET", "/api/channels?filter=all", {{"code", 200}, {"data", data["channels"]}});
  Reply("PUT", kReadCursorPath, {{"code", 200}});
  // The manager is shared across the process, so counts from an earlier test could otherwise show
  // up here.
  BXCChatManager::sharedManager()->clearNumUnread();
  // The list is never shown on a window of the platform, so the app stays in
  // the background, whatever window an earlier test of the process brought
  // to the front (offscreen, Qt keeps the app active from then on).
  BXKNotificationCenter::defaultCenter().setApplicationState(
      [] { return Qt::ApplicationInactive; });
}

void SessionListTest::TearDown() {
  // The notification center outlives the test, so it gets the real application state back for the
  // tests that follow.
  BXKNotificationCenter::defaultCenter().setApplicationState(QGuiApplication::applicationState);
  // The list goes first, while the director and the base fixture it was made under are still
  // there.
  list_.reset();
  director_.reset();
  AppSessionTest::TearDown();
}

Json SessionListTest::ChannelJson(const std::string& id, const std::string& name, bool isPublic,
                                  bool joined, bool disabled, bool starred) {
  // The flags become the numbers of the service's JSON; visibility is 1 for a public channel and 2
  // for a private one.
  return {{"_id", id},
          {"name", name},
          {"visibility", isPublic ? 1 : 2},
          {"joined", joined ? 1 : 0},
          {"disabled", disabled ? 1 : 0},
          {"starred", starred ? 1 : 0},
          {"created_by", {{"uid", "u1"}}}};
}

Json SessionListTest::IMJson(const std::string& id, const std::string& uid, bool starred) {
  return {{"_id", id}, {"to", {{"uid", uid}}}, {"created_by", "u1"}, {"starred", starred ? 1 : 0}};
}

Json SessionListTest::TeamData() {
  // c3 is starred but not joined, and g2 is joined and starred but disabled, so a star alone must
  // not bring a row in. Dan (u4) is a user without a direct conversation and so has no row either.
  return {{"users",
           {{{"uid", "u2"}, {"name", "bob"}, {"display_name", "Bob"}, {"status", 1}},
            {{"uid", "u3"}, {"name", "cleo"}, {"display_name", "Cleo"}, {"status", 1}},
            {{"uid", "u4"}, {"name", "dan"}, {"display_name", "Dan"}, {"status", 1}}}},
          {"channels",
           {ChannelJson("c1", "general", true, true, false, true),
            ChannelJson("c2", "random", true, true, false, false),
            ChannelJson("c3", "design", true, false, false, true),
            ChannelJson("g1", "launch", false, true, false, false),
            ChannelJson("g2", "board", false, true, true, true),
            ChannelJson("g3", "ops", false, true, false, true)}},
          {"ims", {IMJson("d2", "u2", false), IMJson("d3", "u3", true)}}};
}

void SessionListTest::MakeList() {
  std::unique_ptr<ViewController> made =
      Storyboard::main().instantiate(QStringLiteral("SessionViewController"));
  // The type is checked while `made` still owns the controller, so a wrong one is freed on the
  // early return; release() then hands it to list_.
  ASSERT_NE(dynamic_cast<SessionViewController*>(made.get()), nullptr);
  list_.reset(static_cast<SessionViewController*>(made.release()));
  list_->setDelegate(&delegate_);
  QWidget* const view = list_->view();
  // Shown without a window of the platform, so the app never becomes active.
  view->setAttribute(Qt::WA_DontShowOnScreen);
  view->resize(250, 700);
  view->show();
  // The first read of the cache and the listings' reload both shown.
  ASSERT_TRUE(WaitFor([this] {
    return Listings("/api/sessions") == 1 && Listings("/api/channels?filter=all") == 1 &&
           ((list_->cacheReads() >= 2 && !list_->cacheReadOnItsWay() && !delegate_.heard.empty()) ||
            !app().alerts().isEmpty());
  }));
  DrainEvents();
}

void SessionListTest::Inject(const std::string& xml) {
  // The service must report a count of at least 1. Nothing here waits for the list to react, so a
  // test waits for that itself.
  ASSERT_GE(json::Int32(service().Command({{"op", "send"}, {"to", "u1"}, {"xml", xml}}), "count"),
            1);
}

std::string SessionListTest::DirectStanza(const std::string& id, const std::string& from,
                                          const std::string& session) {
  // The arguments go into the XML unescaped, so they must hold no quotes, ampersands or angle
  // brackets. `id` serves as both the stanza's id and the client's message id.
  return "<message type='chat' id='" + id + "' from='" + from +
         "@brixo.test/phone' to='u1@brixo.test' client_message_id='" + id +
         "' client_id='phone'><body>hi</body><bx_tt>2</bx_tt><bx_sid>" + session +
         "</bx_sid><bx_type>1</bx_type>" + kTail + "</message>";
}

std::string SessionListTest::ChannelStanza(const std::string& id, const std::string& channel,
                                           const std::string& sender) {
  return "<message type='groupchat' id='" + id + "' from='" + channel + "@channel.brixo.test/" +
         sender + "' to='u1@brixo.test' client_message_id='" + id +
         "' client_id='phone'><body>hi</body><bx_tt>1</bx_tt><bx_sid/><bx_type>1</bx_type>" +
         kTail + "</message>";
}

QStringList SessionListTest::RowTexts() const {
  QStringList texts;
  BXKTableView& table = list_->sessionOutlineView();
  for (int row = 0; row < table.numberOfRows(); ++row) {
    BXKTableRowView* const view = table.rowViewAtRow(row, true);
    if (dynamic_cast<SessionSearchCellView*>(view)) {
      texts.append(QStringLiteral("Search"));
    } else if (auto* header = dynamic_cast<SessionHeaderCellView*>(view)) {
      texts.append(header->titleLabel()->text());
    } else if (auto* im = dynamic_cast<SessionIMCellView*>(view)) {
      texts.append(im->nameLabel()->text());
    } else if (auto* channel = dynamic_cast<SessionChannelCellView*>(view)) {
      texts.append(channel->sessionNameLabel()->text());
    } else {
      // A row of another kind still takes its place, so an index into the texts stays the row
      // number.
      texts.append(QStringLiteral("?"));
    }
  }
  return texts;
}

std::vector<ConversationRef> SessionListTest::Rows() const {
  std::vector<ConversationRef> rows;
  for (int row = 0; row < list_->sessionOutlineView().numberOfRows(); ++row) {
    // Asks the list's model, where RowTexts() reads the views; both run over the same rows, so
    // their indexes match.
    rows.push_back(list_->sessionItem().channelForRow(row));
  }
  return rows;
}

int SessionListTest::SelectedRow() const { return list_->sessionOutlineView().selectedRow(); }

QStringList SessionListTest::TakeReadCursors() {
  QStringList conversations;
  const auto isReadCursor = [](const Json& event) {
    // Only the start of the target is compared, as the conversation follows in the query:
    // "/api/messages/unread/clear?ref_id=c2" yields "c2".
    return json::Text(event, "event") == "request" && json::Text(event, "method") == "PUT" &&
           json::Text(event, "target").rfind(kReadCursorPath, 0) == 0;
  };
  while (const std::optional<Json> event = service().TakeEvent(isReadCursor)) {
    const QUrl target(QString::fromStdString(json::Text(*event, "target")));
    conversations.append(QUrlQuery(target).queryItemValue(QStringLiteral("ref_id")));
  }
  return conversations;
}

int SessionListTest::Listings(const std::string& target) {
  int count = 0;
  for (const Json& request : RequestEvents()) {
    // The whole target has to match, query included, so "/api/channels" would not count
    // "/api/channels?filter=all".
    if (json::Text(request, "method") == "GET" && json::Text(request, "target") == target) ++count;
  }
  return count;
}

}  // namespace brixo::test
