/*
 * Drives the join list for channels and the one for groups through real windows, with a signed-in
 * session, a filled cache and prepared replies. What differs between the two lists sits in a
 * ListKind constant, so most tests run the same steps over both. The cache has to be filled before
 * a list is shown, because the list takes its candidates from there when its view loads. ShowList
 * leaves the controller in list_, and the static helpers read it back as ids, cells and rows. A
 * reply has to be set before the click that sends its request.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/channels/ConversationFormViewController.h"
#include "app/channels/JoinCellView.h"
#include "app/channels/JoinListViewController.h"
#include "app/kit/Additions/DateAddition.h"
#include "app/kit/Constants.h"
#include "app/kit/ScreenNotificationCenter.h"
#include "app/kit/ViewController/WindowController.h"
#include "app/kit/Views/BXKTableView.h"
#include "cocoa/BXCChannel.h"
#include "tests/app/support/app_session_fixture.h"
#include "tests/app/support/message_capture.h"

namespace brixo::test {
namespace {

// Seconds since the epoch. Each cached channel carries the same value, so the date expected in the
// created line can be computed from it.
constexpr int64_t kCreatedAt = 1797240600;

// The numbers decide which list takes an entry. The channel list holds those with visibility 1 and
// joined 0. The group list holds visibility 2 with disabled 1, whatever joined says: g-General (2,
// 1, 1) is listed and g-active (2, 1, 0) is not.
Json ChannelJson(const char* id, const char* name, int visibility, int joined, int disabled,
                 const char* creator) {
  return {{"_id", id},
          {"name", name},
          {"visibility", visibility},
          {"joined", joined},
          {"disabled", disabled},
          {"created_by", {{"uid", creator}}},
          {"created_at", kCreatedAt}};
}

// One entry per list, holding the values that differ while the tests' steps stay the same.
struct ListKind {
  const char* scene;
  QString title;
  const char* newSegue;
  const char* newScene;
  // Goes behind "/api/channels/" and the id: row 1 of the lists gives
  // /api/channels/c-cafe-plain/join and /api/channels/g-urgent/active.
  const char* joinPathEnd;
  // Kept as a function and called inside the tests, so that no notification name is fetched while
  // the globals are still being initialised.
  const QString& (*joinNotification)();
  // The start of the log line. Tests filter the captured messages by it, so the error text that
  // follows may vary.
  QString failureLog;
};

const ListKind kChannelList{"JoinChannelViewController",
                            "Join or create channel",
                            "joinchannel2newchannel",
                            "NewChannelViewController",
                            "/join",
                            &channelDidJoinNotification,
                            "Join channel failed with error "};
// The candidates here are disabled groups, and joining one enables it, hence the different path
// end, notification and log text.
const ListKind kGroupList{"JoinGroupViewController",
                          "Join or create group",
                          "joingroup2newgroup",
                          "NewGroupViewController",
                          "/active",
                          &groupDidJoinNotification,
                          "Enable group failed with error "};

class JoinListsTest : public AppSessionTest {
 protected:
  void SetUp() override {
    AppSessionTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so the failure has to be
    // looked for here before the session is used.
    if (HasFatalFailure()) return;
    director_ = SignIn("u1");
    ASSERT_NE(director_, nullptr);
    // Enough for the channel list's new button, which the creation test clicks without raising it.
    // Tests that need the button in both lists set 2 | 4.
    director_->setPermission(2);
    // The names are picked to trip the lists up: a creator whose name holds a placeholder and a
    // direction override, café with and without its accent, and General beside urgent, which share
    // "gen". User u9 is left out of the users, so channels made by u9 have a creator the cache
    // cannot name.
    FillCaches({{"users", {{{"uid", "u2"}, {"name", "ann"}, {"display_name", "Ann %2\u202E"}}}},
                {"channels",
                 {ChannelJson("c-general", "general", 1, 1, 0, "u2"),
                  ChannelJson("c-cafe", "café\u202E", 1, 0, 0, "u2"),
                  ChannelJson("c-cafe-plain", "Cafe", 1, 0, 0, "u9"),
                  ChannelJson("g-General", "General", 2, 1, 1, "u2"),
                  ChannelJson("g-active", "ops", 2, 1, 0, "u2"),
                  ChannelJson("g-urgent", "urgent", 2, 0, 1, "u9"),
                  ChannelJson("g-cafe", "café", 2, 0, 1, "u2")}}});
  }

  // The list in a window of its own, with the controller in list_.
  std::shared_ptr<WindowController> ShowList(const ListKind& kind) {
    auto window = ShowScene(QString::fromLatin1(kind.scene));
    list_ =
        window ? qobject_cast<JoinListViewController*>(window->contentViewController()) : nullptr;
    // An EXPECT, because ASSERT cannot be used in a function that returns a value. Callers
    // therefore assert list_ themselves before they use it.
    EXPECT_NE(list_, nullptr);
    return window;
  }

  static QStringList ShownIDs(const JoinListViewController& list) {
    QStringList ids;
    for (const auto& channel : list.shownChannels()) {
      ids.append(QString::fromStdString(channel->channelID()));
    }
    return ids;
  }

  static JoinCellView* Row(const JoinListViewController& list, int row) {
    // Null when the row's view is not a JoinCellView. Rows turns that into an empty id without a
    // split line, so a wrong view shows up as a mismatch.
    return dynamic_cast<JoinCellView*>(list.tableView()->rowViewAtRow(row, true));
  }

  // The ids the table's rows carry, and whether each row's split line shows.
  static std::vector<std::pair<QString, bool>> Rows(const JoinListViewController& list) {
    std::vector<std::pair<QString, bool>> rows;
    for (int row = 0; row < list.tableView()->numberOfRows(); ++row) {
      const JoinCellView* const view = Row(list, row);
      // isHidden tells whether the line itself was hidden, while isVisible would also depend on
      // the window being on screen.
      rows.emplace_back(view ? view->conversationID() : QString(),
                        view && !view->splitLine()->isHidden());
    }
    return rows;
  }

  std::shared_ptr<BXCDirector> director_;
  // Borrowed from the window's controller and replaced by each ShowList. It dangles once that
  // controller has let the list go.
  JoinListViewController* list_ = nullptr;
};

TEST_F(JoinListsTest, ListsHoldTheirCandidatesInCacheOrderAndSearchFiltersThem) {
  struct Search {
    QString text;
    QStringList ids;
  };
  // The two lists match differently. For channels case counts and accents do not: "cafe" finds
  // café but not Cafe, and "Caf" finds just Cafe. For groups case does not count and accents do:
  // "gen" finds General and urgent, "cafe" finds nothing and "CAFÉ" finds café. Ids are not
  // searched, or "cafe" would also bring up c-cafe-plain. An empty text brings the whole base list
  // back.
  const struct {
    const ListKind& kind;
    QStringList base;
    std::vector<Search> searches;
  } cases[] = {
      {kChannelList,
       {"c-cafe", "c-cafe-plain"},
       {{"cafe", {"c-cafe"}},
        {"Caf", {"c-cafe-plain"}},
        {"café", {"c-cafe"}},
        {"", {"c-cafe", "c-cafe-plain"}}}},
      {kGroupList,
       {"g-General", "g-urgent", "g-cafe"},
       {{"gen", {"g-General", "g-urgent"}},
        {"cafe", {}},
        {"CAFÉ", {"g-cafe"}},
        {"zzz", {}},
        {"", {"g-General", "g-urgent", "g-cafe"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind.scene);
    const auto window = ShowList(c.kind);
    ASSERT_NE(list_, nullptr);
    EXPECT_EQ(window->window()->windowTitle(), c.kind.title);
    EXPECT_EQ(ShownIDs(*list_), c.base);
    for (const Search& search : c.searches) {
      SCOPED_TRACE(search.text.toStdString());
      // Setting the text filters at once, so the ids and rows are read without waiting.
      list_->searchField()->setText(search.text);
      EXPECT_EQ(ShownIDs(*list_), search.ids);
      std::vector<std::pair<QString, bool>> expected;
      // Works because ids are unique: for c-cafe, c-cafe-plain the flags are true, false. With no
      // hits the body never runs, so last() is not called on an empty list.
      for (const QString& id : search.ids) expected.emplace_back(id, id != search.ids.last());
      EXPECT_EQ(Rows(*list_), expected) << "only the last row lacks its split line";
    }
    // The window keeps the size it appeared with.
    EXPECT_EQ(window->window()->minimumSize(), window->window()->size());
    EXPECT_EQ(window->window()->maximumSize(), window->window()->size());
    window->close();
  }
}

TEST_F(JoinListsTest, ChannelListReadsTheCacheAgainEachTimeItAppears) {
  const auto window = ShowList(kChannelList);
  ASSERT_NE(list_, nullptr);
  // Adds to the cache and keeps what is there, which is why the new channel is expected behind the
  // two older ones.
  FillCaches({{"channels", {ChannelJson("c-new", "new", 1, 0, 0, "u2")}}});
  window->close();
  // Shows the same window again, so the view is not loaded a second time and just the work done on
  // appearing is repeated.
  window->showWindow();
  ASSERT_TRUE(WaitFor([&] { return window->window()->isVisible(); }));
  EXPECT_EQ(ShownIDs(*list_), QStringList({"c-cafe", "c-cafe-plain", "c-new"}));
  // Searches go on filtering the list read when the view loaded.
  list_->searchField()->setText(QStringLiteral("new"));
  EXPECT_TRUE(ShownIDs(*list_).isEmpty());
}

TEST_F(JoinListsTest, CreatedLineNamesACachedCreatorAsTypedAndStaysEmptyOtherwise) {
  const auto window = ShowList(kChannelList);
  ASSERT_NE(list_, nullptr);
  // Goes through the same formatter and the local time zone, so the expected date holds wherever
  // the test runs.
  const QString date = bxk::longDateFormatter().stringFromDate(
      QDateTime::fromSecsSinceEpoch(kCreatedAt, Qt::LocalTime));
  // Row 0 is c-cafe, made by the cached u2, and row 1 is c-cafe-plain, made by u9, whom the cache
  // does not know.
  const JoinCellView* const cached = Row(*list_, 0);
  const JoinCellView* const uncached = Row(*list_, 1);
  ASSERT_NE(cached, nullptr);
  ASSERT_NE(uncached, nullptr);
  // A direction override in a name is spelled out as [U+202E], so it can't turn the rest of the
  // line around.
  EXPECT_EQ(cached->nameLabel()->text(), QStringLiteral("café[U+202E]"));
  // The %2 in the creator's name has to survive: if the name were filled in before the date, the
  // date could land in the name's own placeholder.
  EXPECT_EQ(cached->createdInfoLabel()->text(),
            QStringLiteral("Created by Ann %2[U+202E] on ") + date);
  EXPECT_EQ(cached->createdInfoLabel()->textFormat(), Qt::PlainText);
  EXPECT_EQ(cached->joinButton()->text(), QStringLiteral("Join"));
  EXPECT_TRUE(uncached->createdInfoLabel()->text().isEmpty());
}

TEST_F(JoinListsTest, NewButtonShowsOnlyWithTheCreatePermissionAndOpensTheFormOverTheList) {
  for (const ListKind* kind : {&kChannelList, &kGroupList}) {
    SCOPED_TRACE(kind->scene);
    // Set before the list is shown. What a list already on screen does when the permission changes
    // is not covered here.
    director_->setPermission(1);
    const auto without = ShowList(*kind);
    ASSERT_NE(list_, nullptr);
    EXPECT_TRUE(list_->newButton()->isHidden());
    without->close();

    director_->setPermission(2 | 4);
    const auto with = ShowList(*kind);
    ASSERT_NE(list_, nullptr);
    ASSERT_FALSE(list_->newButton()->isHidden());
    QTest::mouseClick(list_->newButton(), Qt::LeftButton);
    ASSERT_FALSE(app().segues().empty());
    const StoryboardSegue& segue = app().segues().back();
    EXPECT_EQ(segue.identifier, QString::fromLatin1(kind->newSegue));
    ASSERT_NE(segue.destination, nullptr);
    // Compares the exact class name, so a subclass standing in for the form would fail.
    EXPECT_EQ(segue.destination->metaObject()->className(), QByteArray(kind->newScene));
    const auto form = segue.destination->windowController();
    ASSERT_NE(form, nullptr);
    // The list's window as parent keeps the form above it, and window modality blocks that list
    // while windows outside its family stay usable.
    EXPECT_EQ(form->window()->parentWidget(), with->window());
    EXPECT_EQ(form->window()->windowModality(), Qt::WindowModal);
    with->close();
  }
}

TEST_F(JoinListsTest, JoinClosesTheListThenAnnouncesOnceAndARefusalOnlyLogs) {
  for (const ListKind* kind : {&kChannelList, &kGroupList}) {
    SCOPED_TRACE(kind->scene);
    // Each post's channel id, and whether the list was still on screen at that moment.
    std::vector<std::pair<QString, bool>> posts;
    // Turns null by itself if the window is deleted, so the observer can look at it at any time.
    // It stays null through the refusal, where no post is expected.
    QPointer<QWidget> listWindow;
    // Declared after posts and listWindow, so it is destroyed before the variables its callback
    // refers to.
    const ScreenNotificationCenter::Token observer =
        ScreenNotificationCenter::defaultCenter().addObserver(
            kind->joinNotification(), [&](const Notification& notification) {
              posts.emplace_back(notification.object.toString(),
                                 listWindow && listWindow->isVisible());
            });

    auto refusing = ShowList(*kind);
    ASSERT_NE(list_, nullptr);
    const QString id = QString::fromStdString(list_->shownChannels().at(1)->channelID());
    const std::string path = "/api/channels/" + id.toStdString() + kind->joinPathEnd;
    Reply("PUT", path, {{"code", 1005}});
    MessageCapture messages;
    QTest::mouseClick(Row(*list_, 1)->joinButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return messages.messages().filter(kind->failureLog).size() == 1; }));
    RequestEvent("PUT", path);
    // Lets anything still queued run before the count is checked again, so a second log line or a
    // late close would be noticed.
    DrainEvents();
    EXPECT_EQ(messages.messages().filter(kind->failureLog).size(), 1);
    EXPECT_TRUE(refusing->window()->isVisible());
    EXPECT_EQ(list_->tableView()->numberOfRows(), static_cast<int>(list_->shownChannels().size()));
    EXPECT_TRUE(posts.empty());
    // Every live list of a kind hears every row click of that kind: let this one go.
    const QPointer<JoinListViewController> refusingList(list_);
    refusing->close();
    // The window was closed above, but the list lives on while this pointer holds its controller.
    // That is why refusing is not const, unlike joining below.
    refusing.reset();
    ASSERT_TRUE(WaitFor([&] { return refusingList.isNull(); }));

    // The same path now succeeds, so the second half differs from the first in the answer alone.
    Reply("PUT", path, {{"code", 200}});
    const auto joining = ShowList(*kind);
    ASSERT_NE(list_, nullptr);
    // Has to be set before the click, or the observer would record the list as closed whatever
    // happened.
    listWindow = joining->window();
    QTest::mouseClick(Row(*list_, 1)->joinButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !posts.empty(); }));
    DrainEvents();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].first, id);
    EXPECT_FALSE(posts[0].second) << "the list closes before it announces";
  }
}

// Without a window manager the list has no frame to close it by.
TEST_F(JoinListsTest, EscapeAndTheCloseButtonEachCloseTheList) {
  const std::pair<const char*, std::function<void(JoinListViewController&)>> ways[] = {
      {"Escape",
       [](JoinListViewController& list) { QTest::keyClick(list.searchField(), Qt::Key_Escape); }},
      {"close button",
       [](JoinListViewController& list) { QTest::mouseClick(list.closeButton(), Qt::LeftButton); }},
  };
  for (const ListKind* kind : {&kChannelList, &kGroupList}) {
    for (const auto& [way, close] : ways) {
      SCOPED_TRACE(std::string(kind->scene) + " by " + way);
      const auto window = ShowList(*kind);
      ASSERT_NE(list_, nullptr);
      // Closing may hide the window or delete it. The QPointer lets the wait below accept both.
      const QPointer<QWidget> shown = window->window();
      ASSERT_TRUE(WaitFor([&] { return shown->isActiveWindow(); }));
      close(*list_);
      EXPECT_TRUE(WaitFor([&] { return shown.isNull() || !shown->isVisible(); }));
    }
  }
}

TEST_F(JoinListsTest, ChannelCreatedFromItsListClosesTheFormThenTheListButNotAGroupList) {
  // The form posts to /api/channel, in the singular. Visibility 1 in the answer makes the new
  // entry a channel, which is why the group list has to stay open.
  Reply("POST", "/api/channel",
        {{"code", 200}, {"data", {{"_id", "c-ops"}, {"name", "ops"}, {"visibility", 1}}}});
  QPointer<QWidget> formWindow;
  QPointer<QWidget> channelListWindow;
  std::vector<QString> seen;
  // Added before the lists', so it sees the moment of the post.
  const ScreenNotificationCenter::Token observer =
      ScreenNotificationCenter::defaultCenter().addObserver(
          channelDidCreateNotification(), [&](const Notification& notification) {
            // Writes the state of both windows into the string, so one comparison checks the id,
            // the order of closing and that there was one post.
            seen.push_back(
                notification.object.toString() +
                (formWindow && formWindow->isVisible() ? " form shown" : " form closed") +
                (channelListWindow && channelListWindow->isVisible() ? ", list shown"
                                                                     : ", list closed"));
          });
  // Opened first, so that the second ShowList leaves the channel list in list_.
  const auto groups = ShowList(kGroupList);
  const auto channels = ShowList(kChannelList);
  ASSERT_NE(list_, nullptr);
  channelListWindow = channels->window();
  QTest::mouseClick(list_->newButton(), Qt::LeftButton);
  ASSERT_FALSE(app().segues().empty());
  auto* const form =
      qobject_cast<ConversationFormViewController*>(app().segues().back().destination);
  ASSERT_NE(form, nullptr);
  formWindow = form->windowController()->window();
  // Without this wait, a form that never appeared would also count as closed when the post
  // arrives.
  ASSERT_TRUE(WaitFor([&] { return formWindow->isVisible(); }));
  form->nameTextField()->setText(QStringLiteral("ops"));
  QTest::mouseClick(form->createButton(), Qt::LeftButton);

  ASSERT_TRUE(WaitFor([&] { return !seen.empty(); }));
  DrainEvents();
  // The form is gone before the post and the list still there, so the list closes in answer to the
  // notification. The checks below then find it hidden.
  EXPECT_EQ(seen, std::vector<QString>({"c-ops form closed, list shown"}));
  EXPECT_FALSE(channels->window()->isVisible());
  EXPECT_TRUE(groups->window()->isVisible());
}

// Return in the search field opens the form as the new button does; the
// arrows walk the rows and Return joins the current one.
TEST_F(JoinListsTest, TheKeyboardOpensTheFormAndJoinsARow) {
  director_->setPermission(2 | 4);
  const auto shown = ShowList(kChannelList);
  ASSERT_NE(list_, nullptr);
  shown->window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(shown->window()));
  list_->searchField()->setFocus();
  // The recorded segues add up, so the key press is judged by the growth of the count.
  const size_t segues = app().segues().size();
  QTest::keyClick(list_->searchField(), Qt::Key_Return);
  ASSERT_EQ(app().segues().size(), segues + 1);
  EXPECT_EQ(app().segues().back().identifier, QString::fromLatin1(kChannelList.newSegue));
  // The form is modal to the list's window and would keep the keys below from reaching the table.
  if (const auto form = app().segues().back().destination->windowController()) form->close();

  const QString id = QString::fromStdString(list_->shownChannels().at(1)->channelID());
  const std::string path = "/api/channels/" + id.toStdString() + kChannelList.joinPathEnd;
  Reply("PUT", path, {{"code", 200}});
  BXKTableView& table = *list_->tableView();
  // The form took the activation when it opened, so the list needs it back before its table can
  // have the focus.
  shown->window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(shown->window()));
  table.setFocus(Qt::TabFocusReason);
  ASSERT_EQ(table.currentRow(), 0);
  QTest::keyClick(&table, Qt::Key_Down);
  EXPECT_EQ(table.currentRow(), 1);
  // Moving with the arrows changes the current row and selects nothing. Return then acts on the
  // current row, here row 1, whose id is in the path.
  EXPECT_EQ(table.selectedRow(), -1);
  QTest::keyClick(&table, Qt::Key_Return);
  RequestEvent("PUT", path);
}

}  // namespace
}  // namespace brixo::test
