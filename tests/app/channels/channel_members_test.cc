/*
 * Checks the panel that lists a channel's members: its rows, the message and call buttons of a
 * row, and the requests, notifications and toasts that clicks lead to. Most tests show the panel
 * through ShowMembers, which waits until the members are read, then hover over a row to bring out
 * its buttons, click, and look at the recorded requests, the notification log and ToastLog. Row 0
 * is the add row, so members start at row 1. Several tests drain pending events before they check
 * that nothing more happened, so that a late effect would still be seen.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <string>
#include <vector>

#include "app/channels/ChannelAddMemberViewController.h"
#include "app/channels/ChannelMembersCell.h"
#include "app/channels/ChannelMembersForAddCell.h"
#include "app/channels/ChannelMembersViewController.h"
#include "app/kit/ViewController/WindowController.h"
#include "app/kit/Views/BXKToastView.h"
#include "app/kit/Views/BXKUserStatusView.h"
#include "cocoa/BXCConversationListReader.h"
#include "support/database_holder.h"
#include "tests/app/channels/channel_screens_fixture.h"
#include "tests/app/support/message_capture.h"

namespace brixo::test {
namespace {

constexpr char kOpenDM[] = "/api/session";
constexpr char kCall[] = "/api/mobile/call";
// Rows of c1: the add row, then me, Ann, Bob, Ina and Helper.
constexpr int kMeRow = 1;
constexpr int kAnnRow = 2;
constexpr int kBobRow = 3;
constexpr int kInaRow = 4;

class ChannelMembersTest : public ChannelScreensTest {
 protected:
  // Shown with its members in: they are read off the GUI thread.
  ChannelMembersViewController& ShowMembers(const QString& channelID = kChannel) {
    ChannelMembersViewController& screen = ShowInPanel(Instantiate<ChannelMembersViewController>(
        QStringLiteral("ChannelMembersViewController"), channelID));
    // A timeout is recorded without ending the test, because an ASSERT cannot be used in a
    // function that returns a value.
    EXPECT_TRUE(WaitFor([&screen] { return !screen.membersOnTheirWay(); }));
    return screen;
  }

  static QString Title(ChannelMembersViewController& screen) {
    return screen.view()->findChild<QLabel*>(QStringLiteral("_titleLabel"))->text();
  }

  // The panel closed: the list left the stack and the panel its place.
  bool PanelClosed() { return Panel().viewControllers().isEmpty(); }
};

// Every toast a host shows, as it was when it showed: a toast hides itself
// after a while, which on a busy machine may come before the test looks.
class ToastLog : public QObject {
 public:
  struct Shown {
    QString text;
    QColor background;
    int y;
  };

  // Must be made before the click whose toast is wanted, as it sees only children added after
  // this. Qt drops the filter by itself when the log is destroyed.
  explicit ToastLog(QWidget& host) { host.installEventFilter(this); }

  const std::vector<Shown>& shown() const { return shown_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ChildAdded) {
      QObject* const child = static_cast<QChildEvent*>(event)->child();
      // The cast succeeds only for a finished toast, so this relies on the toast getting its
      // parent after it is built. During the QWidget constructor the object is not yet a
      // BXKToastView and would be passed over.
      if (qobject_cast<BXKToastView*>(child)) child->installEventFilter(this);
    } else if (event->type() == QEvent::Show) {
      // The host's own Show events come through here as well; the cast leaves them out.
      if (auto* const toast = qobject_cast<BXKToastView*>(watched)) {
        shown_.push_back({toast->messageText(), toast->backgroundColor(), toast->y()});
      }
    }
    // Returning false lets each event go on to its target, so watching changes nothing.
    return false;
  }

 private:
  std::vector<Shown> shown_;
};

TEST_F(ChannelMembersTest, TitlesAndRowsFollowTheChannelKind) {
  struct Case {
    QString channelID;
    QString title;
    QString addTitle;
    std::vector<QString> names;
  };
  // An unknown or empty channel ID looks just like a channel without members: the channel titles
  // and the add row alone.
  const std::vector<Case> cases = {
      {kChannel,
       "Channel Members",
       "Add channel member",
       {"Me", "Ann", "<b>Bob</b>[U+202E]", "Ina", "Helper"}},
      {kGroup, "Group Members", "Add group member", {"Ann"}},
      {kEmptyChannel, "Channel Members", "Add channel member", {}},
      {"no-such-channel", "Channel Members", "Add channel member", {}},
      {"", "Channel Members", "Add channel member", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channelID.toStdString());
    ChannelMembersViewController& screen = ShowMembers(c.channelID);
    EXPECT_EQ(Title(screen), c.title);
    BXKTableView& table = Table(screen);
    // One row more than there are names, for the add row, which is 65 high where member rows are
    // 48.
    ASSERT_EQ(table.numberOfRows(), static_cast<int>(c.names.size()) + 1);
    EXPECT_EQ(table.rectOfRow(0).height(), 65);
    EXPECT_EQ(RowAt<ChannelMembersForAddCell>(screen, 0).titleLabel()->text(), c.addTitle);
    for (size_t i = 0; i < c.names.size(); ++i) {
      const int row = static_cast<int>(i) + 1;
      EXPECT_EQ(table.rectOfRow(row).height(), 48);
      auto& cell = RowAt<ChannelMembersCell>(screen, row);
      EXPECT_EQ(cell.nameLabel()->text(), c.names[i]);
      EXPECT_EQ(cell.nameLabel()->textFormat(), Qt::PlainText);
      EXPECT_EQ(cell.usernameLabel()->textFormat(), Qt::PlainText);
    }
  }
  ChannelMembersViewController& channel = ShowMembers();
  EXPECT_EQ(RowAt<ChannelMembersCell>(channel, kAnnRow).usernameLabel()->text(), "@ann");
}

// The members are read while the database is held elsewhere: the panel
// shows its add row at once, the members follow, and a panel gone first
// hears nothing.
TEST_F(ChannelMembersTest, MembersAreReadOffTheGuiThread) {
  {
    DatabaseHolder holder(kAppWait);
    ChannelMembersViewController& screen = ShowInPanel(Instantiate<ChannelMembersViewController>(
        QStringLiteral("ChannelMembersViewController"), kChannel));
    // A read on the GUI thread would have kept ShowInPanel waiting for the database. The holder
    // still having it shows that the panel came up without such a wait.
    EXPECT_TRUE(holder.StillHeld()) << "the members were read on the GUI thread";
    EXPECT_TRUE(screen.membersOnTheirWay());
    EXPECT_EQ(Table(screen).numberOfRows(), 1);
    holder.Release();
    ASSERT_TRUE(WaitFor([&screen] { return !screen.membersOnTheirWay(); }));
    // The add row plus the five members, now that the read could go through.
    EXPECT_EQ(Table(screen).numberOfRows(), 6);
    EXPECT_EQ(RowAt<ChannelMembersCell>(screen, kAnnRow).nameLabel()->text(), "Ann");
  }
  {
    DatabaseHolder holder(kAppWait);
    ShowInPanel(Instantiate<ChannelMembersViewController>(
        QStringLiteral("ChannelMembersViewController"), kChannel));
    // The panel goes while its read cannot finish yet, so the result comes back with no panel to
    // receive it.
    DropPanels();
  }
  // Nothing is asserted after this: waiting for the read and then delivering its events is the
  // check, as a result that still used the destroyed panel would do so here.
  BXCConversationListReader::waitForReads();
  DrainEvents();
}

TEST_F(ChannelMembersTest, TheAddRowOpensTheAddScreenAsASheetAndAMemberRowNothing) {
  ChannelMembersViewController& screen = ShowMembers();
  BXKTableView& table = Table(screen);
  QTest::mouseClick(RowAt<ChannelMembersCell>(screen, kAnnRow).nameLabel(), Qt::LeftButton);
  // Neither click leaves a row selected: a member row ignores it, and the add row opens its screen
  // without staying selected.
  EXPECT_EQ(table.selectedRow(), -1);
  EXPECT_TRUE(app().segues().empty());

  QTest::mouseClick(RowAt<ChannelMembersForAddCell>(screen, 0).titleLabel(), Qt::LeftButton);
  EXPECT_EQ(table.selectedRow(), -1);
  ASSERT_EQ(app().segues().size(), 1u);
  const StoryboardSegue& segue = app().segues().front();
  // Compared letter for letter, so the odd spelling has to stay the same here and in the screen.
  EXPECT_EQ(segue.identifier, "memners2addmemer");
  EXPECT_EQ(segue.source, &screen);
  auto* const addMember = qobject_cast<ChannelAddMemberViewController*>(segue.destination);
  ASSERT_NE(addMember, nullptr);
  EXPECT_EQ(addMember->channelID, kChannel);
  const std::shared_ptr<WindowController> sheet = addMember->windowController();
  ASSERT_NE(sheet, nullptr);
  // Being a sheet comes down to two things: the window is modal for its parent window only, and
  // that parent is the window holding the panel.
  EXPECT_EQ(sheet->window()->windowModality(), Qt::WindowModal);
  EXPECT_EQ(sheet->window()->parentWidget(), screen.view()->window());
}

TEST_F(ChannelMembersTest, HoverShowsTheButtonsEachMemberMayUse) {
  ChannelMembersViewController& screen = ShowMembers();
  struct Case {
    int row;
    const char* who;
    bool message;
    bool call;
    BXCStatusType status;
  };
  // Ann may be messaged and called. Bob's blank phone rules out the call, and his presence value 7
  // counts as offline. The user's own row offers neither.
  for (const Case& c :
       {Case{kAnnRow, "Ann", true, true, BXCStatusTypeOnline},
        Case{kBobRow, "Bob: blank phone, presence 7", true, false, BXCStatusTypeOffline},
        Case{kMeRow, "the user", false, false, BXCStatusTypeOnline}}) {
    SCOPED_TRACE(c.who);
    auto& cell = RowAt<ChannelMembersCell>(screen, c.row);
    EXPECT_EQ(cell.userStatusView()->userStatus(), c.status);
    EXPECT_EQ(cell.backView()->geometry(), cell.rect().adjusted(5, 0, -5, 0));
    EXPECT_TRUE(cell.messageButton()->isHidden());
    EXPECT_TRUE(cell.makeCallButton()->isHidden());

    Hover(cell);
    EXPECT_EQ(cell.backView()->palette().color(QPalette::Window), QColor(0xED, 0xF8, 0xF8));
    for (const auto& [button, usable] :
         {std::pair{cell.messageButton(), c.message}, std::pair{cell.makeCallButton(), c.call}}) {
      // Hovering shows both buttons even where one cannot be used. The unusable one is disabled
      // and has neither icon nor text, so it takes its place but looks empty.
      EXPECT_FALSE(button->isHidden());
      EXPECT_EQ(!button->icon().isNull(), usable);
      EXPECT_EQ(button->text(), usable ? "  " : "");
      EXPECT_EQ(button->isEnabled(), usable);
    }

    Leave(cell);
    // Leaving the row makes its background fully transparent again instead of giving it another
    // colour.
    EXPECT_EQ(cell.backView()->palette().color(QPalette::Window).alpha(), 0);
    EXPECT_TRUE(cell.messageButton()->isHidden());
    EXPECT_TRUE(cell.makeCallButton()->isHidden());
  }
}

TEST_F(ChannelMembersTest, TheOwnRowsButtonsDoNothing) {
  ChannelMembersViewController& screen = ShowMembers();
  const NotificationLog opened(dmDidOpenNotification());
  ToastLog toasts(*screen.view());
  auto& own = RowAt<ChannelMembersCell>(screen, kMeRow);
  // The buttons are hidden until the row is hovered, so without this the clicks would not be aimed
  // at buttons on the screen.
  Hover(own);
  QTest::mouseClick(own.messageButton(), Qt::LeftButton);
  QTest::mouseClick(own.makeCallButton(), Qt::LeftButton);
  DrainEvents();
  EXPECT_TRUE(opened.objects().empty());
  EXPECT_TRUE(toasts.shown().empty());
  EXPECT_TRUE(RequestsTo("POST", kOpenDM).empty());
  EXPECT_TRUE(RequestsTo("POST", kCall).empty());
  EXPECT_FALSE(PanelClosed());
}

TEST_F(ChannelMembersTest, ACachedDirectMessageOpensWithoutARequest) {
  ChannelMembersViewController& screen = ShowMembers();
  const NotificationLog opened(dmDidOpenNotification());
  auto& ann = RowAt<ChannelMembersCell>(screen, kAnnRow);
  Hover(ann);
  QTest::mouseClick(ann.messageButton(), Qt::LeftButton);
  // Checked without waiting: for a conversation already in the cache the notification is posted
  // during the click itself. Only the closing of the panel may take longer.
  ASSERT_EQ(opened.objects().size(), 1u);
  EXPECT_EQ(opened.objects().front().toString(), "d2");
  EXPECT_TRUE(WaitFor([&] { return PanelClosed(); }));
  EXPECT_TRUE(RequestsTo("POST", kOpenDM).empty());
}

TEST_F(ChannelMembersTest, ANewDirectMessageIsAnnouncedOnceMadeAndARefusalKeepsThePanel) {
  Reply("POST", kOpenDM,
        {{"code", 200}, {"data", {{"_id", "d3"}, {"to", {{"uid", "u3"}}}, {"created_by", "u1"}}}});
  ChannelMembersViewController& screen = ShowMembers();
  NotificationLog opened(dmDidOpenNotification());
  std::vector<std::string> atPost;
  // Runs at the moment of the notification and notes how things stand. "1 request, 1 screen" means
  // that the request had been made and the panel was still on the stack, so the announcement comes
  // before the closing.
  opened.setOnPost([&] {
    atPost.push_back(std::to_string(RequestsTo("POST", kOpenDM).size()) + " request, " +
                     std::to_string(Panel().viewControllers().size()) + " screen");
  });
  auto& bob = RowAt<ChannelMembersCell>(screen, kBobRow);
  Hover(bob);
  QTest::mouseClick(bob.messageButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return PanelClosed(); }));
  EXPECT_EQ(atPost, std::vector<std::string>{"1 request, 1 screen"});
  ASSERT_EQ(opened.objects().size(), 1u);
  EXPECT_EQ(opened.objects().front().toString(), "d3");
  EXPECT_EQ(json::Text(RequestsTo("POST", kOpenDM).front(), "body"), R"({"uid": "u3"})");

  Refuse("POST", kOpenDM);
  ChannelMembersViewController& again = ShowMembers();
  auto& ina = RowAt<ChannelMembersCell>(again, kInaRow);
  Hover(ina);
  MessageCapture log;
  QTest::mouseClick(ina.messageButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return !log.messages().filter("Open DM failed").isEmpty(); }));
  DrainEvents();
  EXPECT_EQ(log.messages().filter("Open DM failed with error NOT_FOUND").size(), 1);
  // The count still stands at one from Bob's conversation, so the refused one was not announced.
  EXPECT_EQ(opened.objects().size(), 1u);
  EXPECT_FALSE(PanelClosed());
}

TEST_F(ChannelMembersTest, ADirectMessageMadeAfterThePanelClosedIsStillAnnounced) {
  Route("POST", kOpenDM,
        {{"hold", true},
         {"body",
          {{"code", 200},
           {"data", {{"_id", "d3"}, {"to", {{"uid", "u3"}}}, {"created_by", "u1"}}}}}});
  ChannelMembersViewController& screen = ShowMembers();
  const QPointer<ChannelMembersViewController> watched(&screen);
  const NotificationLog opened(dmDidOpenNotification());
  auto& bob = RowAt<ChannelMembersCell>(screen, kBobRow);
  Hover(bob);
  QTest::mouseClick(bob.messageButton(), Qt::LeftButton);
  // The answer is held back until Release, which makes sure that the panel is dropped while the
  // request is under way and not after it.
  EXPECT_EQ(WaitHeld(), kOpenDM);
  DropPanels();
  // Unless the panel is really destroyed, the rest would prove nothing about announcing without
  // it.
  ASSERT_TRUE(watched.isNull());

  Release("POST", kOpenDM);
  ASSERT_TRUE(WaitFor([&] { return !opened.objects().empty(); }));
  DrainEvents();
  ASSERT_EQ(opened.objects().size(), 1u);
  EXPECT_EQ(opened.objects().front().toString(), "d3");
}

TEST_F(ChannelMembersTest, ACallShowsItsToastAtTheTopAndARefusalARedOne) {
  Reply("POST", kCall, {{"code", 200}, {"data", "call-1"}});
  ChannelMembersViewController& screen = ShowMembers();
  ToastLog toasts(*screen.view());
  auto& ann = RowAt<ChannelMembersCell>(screen, kAnnRow);
  Hover(ann);
  QTest::mouseClick(ann.makeCallButton(), Qt::LeftButton);
  // Checked without waiting: "Calling..." appears during the click, before any answer can be
  // handled.
  ASSERT_EQ(toasts.shown().size(), 1u);
  EXPECT_EQ(toasts.shown().front().text, "Calling...");
  EXPECT_EQ(toasts.shown().front().y, 0);
  ASSERT_TRUE(WaitForRequests("POST", kCall, 1));
  // A call to one member sends the user ID alone; the list of phones stays empty.
  EXPECT_EQ(json::Text(RequestsTo("POST", kCall).front(), "body"),
            R"({"is_group": false, "phones": [], "uids": ["u2"]})");
  DrainEvents();
  EXPECT_EQ(toasts.shown().size(), 1u) << "no second toast on success";

  Refuse("POST", kCall);
  QTest::mouseClick(ann.makeCallButton(), Qt::LeftButton);
  // back() has an entry to look at, since the first call's toast is already in the log. The wait
  // passes over a further "Calling..." toast until the failure shows.
  ASSERT_TRUE(WaitFor([&] { return toasts.shown().back().text == "Call failed..."; }));
  EXPECT_EQ(toasts.shown().back().background, QColor(Qt::red));
  EXPECT_EQ(toasts.shown().back().y, 0);
  EXPECT_FALSE(PanelClosed());
}

// The keyboard's row shows its buttons, named as their tooltips: Tab enters
// them, Return presses one, Shift+Tab goes back to the table, Tab past the
// last leaves it, and Return on a row opens the direct message.
TEST_F(ChannelMembersTest, TheKeyboardReachesAMembersButtons) {
  Reply("POST", kCall, {{"code", 200}, {"data", "call-1"}});
  ChannelMembersViewController& screen = ShowMembers();
  const NotificationLog opened(dmDidOpenNotification());
  ToastLog toasts(*screen.view());
  QWidget* const window = screen.view()->window();
  // Keyboard focus belongs to the active window; without this focusWidget() could be null when a
  // key is pressed.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  BXKTableView& table = Table(screen);
  auto& me = RowAt<ChannelMembersCell>(screen, kMeRow);
  auto& ann = RowAt<ChannelMembersCell>(screen, kAnnRow);
  const auto shown = [](ChannelMembersCell& cell) {
    return !cell.messageButton()->isHidden() && !cell.makeCallButton()->isHidden() &&
           cell.backView()->palette().color(QPalette::Window) == QColor(0xED, 0xF8, 0xF8);
  };
  // Sends the key to whatever has the focus at that moment, so each press starts where the one
  // before it ended and the order of the steps matters.
  const auto press = [](int key) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(key)); };

  table.setFocus(Qt::TabFocusReason);
  press(Qt::Key_Down);
  EXPECT_TRUE(shown(me));
  press(Qt::Key_Down);
  ASSERT_EQ(table.currentRow(), kAnnRow);
  EXPECT_TRUE(shown(ann));
  EXPECT_FALSE(shown(me));
  for (QPushButton* const button : {ann.messageButton(), ann.makeCallButton()}) {
    QAccessibleInterface* const named = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(named, nullptr);
    EXPECT_FALSE(button->toolTip().isEmpty());
    // The visible text of a usable button is only two spaces, so a screen reader depends on this
    // name to tell the buttons apart.
    EXPECT_EQ(named->text(QAccessible::Name), button->toolTip());
  }

  press(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), ann.messageButton());
  EXPECT_TRUE(shown(ann)) << "the row stays open while the keyboard is in it";
  press(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), ann.makeCallButton());
  press(Qt::Key_Return);
  ASSERT_EQ(toasts.shown().size(), 1u);
  EXPECT_TRUE(WaitForRequests("POST", kCall, 1));
  press(Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), ann.messageButton());
  press(Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), &table);
  EXPECT_TRUE(shown(ann));

  // The focus starts on the table again: the first Tab goes to the message button, the second to
  // the call button and the third out of the table.
  press(Qt::Key_Tab);
  press(Qt::Key_Tab);
  press(Qt::Key_Tab);
  QWidget* const left = QApplication::focusWidget();
  ASSERT_NE(left, nullptr);
  EXPECT_NE(left, &table);
  EXPECT_FALSE(table.isAncestorOf(left)) << "Tab after the last button leaves the table";
  EXPECT_FALSE(shown(ann));

  table.setFocus(Qt::TabFocusReason);
  // The table keeps its current row while the focus is elsewhere, so Return acts on Ann without
  // another arrow key and opens her cached conversation, d2.
  ASSERT_EQ(table.currentRow(), kAnnRow);
  press(Qt::Key_Return);
  ASSERT_EQ(opened.objects().size(), 1u);
  EXPECT_EQ(opened.objects().front().toString(), "d2");
}

TEST_F(ChannelMembersTest, TheCloseButtonClosesThePanel) {
  ChannelMembersViewController& screen = ShowMembers();
  QTest::mouseClick(screen.view()->findChild<QToolButton*>(QStringLiteral("_closeButton")),
                    Qt::LeftButton);
  EXPECT_TRUE(WaitFor([&] { return PanelClosed(); }));
  // An empty stack is not enough: the panel's view must also be out of the window that held it.
  EXPECT_EQ(Panel().view()->parentWidget(), nullptr);
}

}  // namespace
}  // namespace brixo::test
