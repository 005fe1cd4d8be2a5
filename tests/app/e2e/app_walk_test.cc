/*
 * Walks through the client's screens with clicks and key presses and checks the outcome in the
 * widgets, in the requests and stanzas the service recorded, and in the painted pixels.
 * AppWalkTest adds helpers to the demo fixture for reading the session list, opening the join
 * lists, reaching the side panel and comparing row texts with what is painted. Effects that come
 * back through the event loop are awaited with WaitFor before anything that depends on them is
 * read. Apart from the wrong password test, each test signs in first and signs out last.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/channels/AvatarInitials.h"
#include "app/channels/ChannelAddMemberCell.h"
#include "app/channels/ChannelAddMemberViewController.h"
#include "app/channels/ChannelMembersCell.h"
#include "app/channels/ChannelMembersViewController.h"
#include "app/channels/ConversationFormViewController.h"
#include "app/channels/JoinCellView.h"
#include "app/channels/JoinChannelViewController.h"
#include "app/channels/JoinGroupViewController.h"
#include "app/chat/BXKAttributedLabel.h"
#include "app/chat/BXKChatData.h"
#include "app/chat/ChatRows.h"
#include "app/chat/ChatViewController.h"
#include "app/files/BoxDefaultCellView.h"
#include "app/files/BoxViewController.h"
#include "app/files/FileDetailCellView.h"
#include "app/files/FileDetailViewController.h"
#include "app/kit/Constants.h"
#include "app/kit/ViewController/BXKNavigationController.h"
#include "app/kit/Views/BXKButton.h"
#include "app/kit/Views/BXKSpinner.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/kit/Views/BXKTextView.h"
#include "app/sessions/SessionChannelCellView.h"
#include "app/sessions/SessionViewController.h"
#include "app/shell/LoginViewController.h"
#include "app/shell/MainViewController.h"
#include "cocoa/BXCChannel.h"
#include "cocoa/BXCChannelManager.h"
#include "cocoa/BXCEntity.h"
#include "cocoa/BXCUserManager.h"
#include "cocoa/Chat/BXCMessage.h"
#include "core/xmpp/xmpp_client.h"
#include "tests/app/support/demo_walk_fixture.h"
#include "tests/app/support/widget_pixels.h"

namespace brixo::test {
namespace {

// Finds a widget by object name and type together, anywhere below the screen's view. The widget
// must exist, since the result is a reference; the failure message gives the name that was looked
// for.
template <typename Widget>
Widget& ChildOf(ViewController& screen, const char* name) {
  auto* const widget = screen.view()->findChild<Widget*>(QLatin1String(name));
  EXPECT_NE(widget, nullptr) << name;
  return *widget;
}

// Delivers the enter event straight to the widget, so the real pointer stays where it is. The same
// point serves as local, scene and global position.
void Hover(QWidget& widget) {
  const QPointF at(2, 2);
  QEnterEvent event(at, at, at);
  QApplication::sendEvent(&widget, &event);
}

// Whether most of what `avatar` shows in `shown`, a picture of its window,
// is the picture it holds, drawn to its size: not its blank background.
bool PaintsItsPicture(const QImage& shown, QLabel& avatar) {
  // Scaling to the label's logical size gives one picture pixel for each widget coordinate, which
  // lets the loops use x and y for both. A label without a pixmap yields a null image and is
  // rejected below.
  const QImage picture = avatar.pixmap().toImage().scaled(avatar.size());
  if (picture.isNull()) return false;
  const double scale = shown.devicePixelRatio();
  // The label's corner in window coordinates, because the picture shows the whole window. With an
  // origin of (10, 20) and a scale of 2, the label's pixel (3, 4) is read at (26, 48).
  const QPoint origin = avatar.mapTo(avatar.window(), QPoint(0, 0));
  const QRegion visible = avatar.visibleRegion();
  constexpr int kTolerance = 40;
  int drawn = 0;
  int alike = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QPoint at((QPointF(origin + QPoint(x, y)) * scale).toPoint());
      // Pixels clipped by a parent, or lying outside the picture, count neither for nor against,
      // so a half scrolled avatar is judged by its visible part.
      if (!visible.contains(QPoint(x, y)) || !shown.rect().contains(at)) continue;
      ++drawn;
      const QRgb want = picture.pixel(x, y);
      const QRgb got = shown.pixel(at);
      // The comparison binds tighter than the +=, so each pixel adds 0 or 1. The differences of
      // the three colours are summed: 15, 15 and 10 make 40 and still match, 15, 15 and 11 do not.
      alike += std::abs(qRed(want) - qRed(got)) + std::abs(qGreen(want) - qGreen(got)) +
                   std::abs(qBlue(want) - qBlue(got)) <=
               kTolerance;
    }
  }
  // At least 80 percent must match, in integers: of 100 drawn pixels 80 pass and 79 fail. Without
  // the first test an avatar that is wholly out of sight would pass, as 0 >= 0.
  return drawn > 0 && alike * 10 >= drawn * 8;
}

void ClickRow(BXKTableView& table, int row) {
  // Scrolling comes before rectOfRow is read, because the click goes to the viewport and has to
  // land on a row that is in view there.
  table.scrollRowToVisible(row);
  QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.rectOfRow(row).center());
}

// Input(), Panel() and PanelTop() look their object up on each call, so a test can go on using
// them after the conversation or the panel has changed. References a test keeps for itself have no
// such protection.
class AppWalkTest : public DemoWalkTest {
 protected:
  BXKTextView& Input() const { return ChildOf<BXKTextView>(Chat(), "_chatInputView"); }

  // The newest message row of the open chat; none when it shows no message.
  std::shared_ptr<BXKChatData> LastRow() const {
    const auto& rows = Chat().chatDatas();
    // Only the last row is looked at: when that one carries no message the result is null, even if
    // earlier rows do.
    if (rows.empty() || !rows.back()->message()) return nullptr;
    return rows.back();
  }

  bool ShowsMessage(const std::string& text) const {
    for (const auto& row : Chat().chatDatas()) {
      // Compares the message's whole text, not what its labels display, so a part of a text does
      // not match. Rows without a message are passed over.
      if (row->message() && row->message()->text() == text) return true;
    }
    return false;
  }

  static bool Spins(BXKChatData& row) {
    const BXKSpinner* const spinner = row.statusProgressIndicator();
    // isVisibleTo the parent asks whether the spinner itself is hidden, regardless of whether the
    // window is shown. A row without a spinner, or with one that stands still, does not spin.
    return spinner && spinner->isVisibleTo(spinner->parentWidget()) && spinner->isAnimating();
  }

  QString UnreadBadge(const QString& channelID) const {
    const int row = List().sessionItem().rowForChannelID(channelID);
    auto* const cell =
        dynamic_cast<SessionChannelCellView*>(List().sessionOutlineView().rowViewAtRow(row, true));
    QLabel* const label = cell ? cell->badge().label() : nullptr;
    // Empty stands for a missing cell, a missing label and a hidden badge alike. A test for
    // emptiness therefore says that no count shows, not that the conversation has a row.
    return label && label->isVisibleTo(cell) ? label->text() : QString();
  }

  // The banner over the list, as placed: the list moves down under it.
  bool BannerShown() const {
    // The positions are tested beside the state, so a wait on this ends only when the layout has
    // followed the connection.
    return List().connectionState() != BXCConnectionStateConnected &&
           List().disConnectionButton().y() == 0 && List().sessionOutlineView().y() > 0;
  }

  bool BannerHidden() const {
    // Not the plain opposite of BannerShown(): while the state is connected but the list has not
    // yet moved back to the top, both are false.
    return List().connectionState() == BXCConnectionStateConnected &&
           List().sessionOutlineView().y() == 0;
  }

  // The join list, opened from the list's add menu as the user does.
  // The list the add menu's entry `key` opens through `segue`.
  template <typename Screen>
  Screen* OpenJoinList(const char* key, const QString& segue) {
    // Taken before the action runs, so that one new segue can be told from those performed earlier
    // in the same test.
    const int before = SegueCount(segue);
    // The menu is never popped up; its actions are triggered directly, and it is destroyed when
    // the function returns.
    const std::unique_ptr<QMenu> menu = List().addMenu();
    for (QAction* action : menu->actions()) {
      if (action->iconText() == qtTrId(key)) action->trigger();
    }
    // An entry that was not found, or that fired twice, ends here with null instead of a wait for
    // a screen nobody asked for.
    if (SegueCount(segue) != before + 1) return nullptr;
    return WaitForSegue<Screen>(segue);
  }

  JoinChannelViewController* OpenJoinChannelList() {
    return OpenJoinList<JoinChannelViewController>("S_SESSION_JOIN_CHANNEL_MENU_TITLE",
                                                   QStringLiteral("session2joinchannel"));
  }

  // From a join list: "new", a name, "create", as the demo team answers it.
  // The selected conversation afterwards.
  std::shared_ptr<BXCChannel> CreateFrom(QPushButton* newButton, const char* name) {
    // Read before the first click, since a changed selection is the sign below that the new
    // conversation has arrived.
    const QString before = SelectedConversation();
    QTest::mouseClick(newButton, Qt::LeftButton);
    // The newest recorded segue is read right after the click without a wait, so the button has to
    // perform its segue within the click itself.
    auto* const form =
        qobject_cast<ConversationFormViewController*>(app().segues().back().destination);
    EXPECT_NE(form, nullptr);
    if (!form) return nullptr;
    EXPECT_TRUE(WaitFor([&] { return form->view()->isVisible(); }));
    // The name is read as Latin-1, so callers should keep to characters of that set.
    QTest::keyClicks(form->nameTextField(), QString::fromLatin1(name));
    QTest::mouseClick(form->createButton(), Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return SelectedConversation() != before; }));
    const auto channels = BXCChannelManager::defaultManager();
    // The conversation is looked up by the id that is selected by now. If the selection never
    // changed, the failed expectation above has already been recorded and this is still the old
    // conversation.
    return channels ? channels->fetchChannelFromCacheByID(SelectedConversation().toStdString())
                    : nullptr;
  }

  BXKNavigationController* Panel() const { return Chat().childNavigationController(); }

  template <typename Screen>
  Screen* PanelTop() const {
    // Null both when no panel is open and when another kind of screen is on top, which lets a test
    // wait on the result until the screen it wants appears.
    return Panel() ? qobject_cast<Screen*>(Panel()->topViewController()) : nullptr;
  }
  // Of `names`, those not painted under `root` on the screen by the deadline.
  static std::string Unpainted(QWidget& root, const QStringList& names) {
    QStringList missing = names;
    WaitFor([&] {
      const QStringList painted = PaintedLabelTexts(ShownPixels(*root.window()), root);
      // Names are struck off over several pictures, so each has to be seen painted once, not all
      // in the same one. Equal names go together: two rows of the same name are satisfied by a
      // single painted label.
      missing.removeIf([&painted](const QString& name) { return painted.contains(name); });
      return missing.isEmpty();
    });
    // The leftovers are returned as text, so a caller's comparison with "" prints the missing
    // names when it fails.
    return missing.join(QLatin1String(", ")).toStdString();
  }

  // The label texts `label` picks from each of the first `count` rows.
  template <typename Row>
  static QStringList RowTexts(BXKTableView& table, int count, QLabel* (Row::*label)() const) {
    QStringList texts;
    for (int row = 0; row < count; ++row) {
      table.scrollRowToVisible(row);
      // Rows of another cell class are skipped, so the result can be shorter than count: seven
      // member rows, the first of them the "add" row, give six names.
      if (auto* const cell = dynamic_cast<Row*>(table.rowViewAtRow(row, true))) {
        texts.append((cell->*label)()->text());
      }
    }
    // Back to the top, so that the first rows are on the screen again when the caller has them
    // looked for in the window's picture.
    table.scrollRowToVisible(0);
    return texts;
  }
};

TEST_F(AppWalkTest, SignInSendAndReceiveAsAUserDoes) {
  ASSERT_NE(SignInThroughTheScreens(), nullptr);
  ClickConversation(QStringLiteral("c1"));
  ASSERT_EQ(Chat().channelID(), QStringLiteral("c1"));
  EXPECT_TRUE(ShowsMessage("The release notes are in #releases."))
      << "a cached message of the sign-in";

  // "hi" and Enter: one groupchat with that body; the row spins until the
  // service's copy comes back.
  service().Command({{"op", "set"}, {"echo", "hold"}});
  // Kept to tell an update from a reload: had the service's copy made the pane load its rows anew
  // from the cache, the count would have grown by the check below.
  const int cacheLoads = Chat().rows().cacheLoads();
  QTest::keyClicks(&Input(), "hi");
  QTest::keyClick(&Input(), Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return SentGroupchats().size() == 1; }));
  const std::string stanza = json::Text(SentGroupchats().front(), "xml");
  EXPECT_NE(stanza.find("to=\"c1@channel." + service().domain() + "\""), std::string::npos)
      << stanza;
  EXPECT_NE(stanza.find("<body>hi</body>"), std::string::npos) << stanza;
  EXPECT_TRUE(Input().toPlainText().isEmpty());
  // The row joins the pane with the arrivals, on a later turn of the loop.
  ASSERT_TRUE(WaitFor([&] { return LastRow() && LastRow()->message()->text() == "hi"; }));
  // Reliable only because the echo is held back; an immediate one could stop the spinner before
  // this line runs.
  EXPECT_TRUE(Spins(*LastRow()));
  service().Command({{"op", "release_held"}});
  service().Command({{"op", "set"}, {"echo", "immediate"}});
  // rfind with position 0 tests for a prefix: an id srv7 gives 0, while one with srv further in
  // gives npos. The wait thus ends when the same text stands there under the service's id with its
  // spinner at rest.
  ASSERT_TRUE(WaitFor([&] {
    return LastRow() && LastRow()->message()->text() == "hi" && !Spins(*LastRow()) &&
           LastRow()->message()->messageID().rfind("srv", 0) == 0;
  }));
  // Still one stanza, so the returned copy did not cause the message to be sent again.
  EXPECT_EQ(SentGroupchats().size(), 1u);
  EXPECT_EQ(Chat().rows().cacheLoads(), cacheLoads) << "the row is updated in place";

  // Another member writes in the open chat, then in another channel with a
  // mention of the user.
  Deliver(ChannelStanza("bob1", "c1", "u2", "Morning all"));
  EXPECT_TRUE(WaitFor([&] { return ShowsMessage("Morning all"); }));
  // The message was seen in the open conversation, so it must not be counted as unread there.
  EXPECT_TRUE(UnreadBadge(QStringLiteral("c1")).isEmpty());
  Deliver(ChannelStanza("carol1", "c2", "u3", "[@u1|Alice Demo] lunch?"));
  EXPECT_TRUE(WaitFor([&] { return UnreadBadge(QStringLiteral("c2")) == QStringLiteral("1"); }));
  // The badge has shown that the message was handled, so its absence from the open chat is not
  // just a matter of looking too early.
  EXPECT_FALSE(ShowsMessage("[@u1|Alice Demo] lunch?")) << "it stays in its own channel";

  // Drafts survive switching away and back, each with its conversation.
  QTest::keyClicks(&Input(), "half a thought");
  ClickConversation(QStringLiteral("c2"));
  ASSERT_EQ(Chat().channelID(), QStringLiteral("c2"));
  EXPECT_TRUE(Input().toPlainText().isEmpty());
  EXPECT_TRUE(WaitFor([&] { return UnreadBadge(QStringLiteral("c2")).isEmpty(); }))
      << "opening the channel reads it";
  QTest::keyClicks(&Input(), "see you at noon");
  ClickConversation(QStringLiteral("c1"));
  EXPECT_EQ(Input().toPlainText(), QStringLiteral("half a thought"));
  // Visiting both conversations a second time shows that neither draft has overwritten the other
  // and that restoring a draft does not use it up.
  ClickConversation(QStringLiteral("c2"));
  EXPECT_EQ(Input().toPlainText(), QStringLiteral("see you at noon"));
  ClickConversation(QStringLiteral("c1"));
  EXPECT_EQ(Input().toPlainText(), QStringLiteral("half a thought"));

  EXPECT_TRUE(SignOut());
  // Alerts are collected by the application object, so one raised at any point of the walk,
  // sign-out included, fails here with its text.
  EXPECT_TRUE(app().alerts().isEmpty()) << app().alerts().join('|').toStdString();
}

TEST_F(AppWalkTest, AWrongPasswordAlertsAndStaysOnTheLoginScreen) {
  const Json credentials = Credentials();
  // The right team is looked up first, so the sign-in gets as far as the password.
  LoginViewController* const login =
      LookUp(ShowFirstWindow(), QString::fromStdString(json::Text(credentials, "team")));
  ASSERT_NE(login, nullptr);
  TypeCredentials(*login, QString::fromStdString(json::Text(credentials, "username")),
                  QStringLiteral("not the password"));
  QTest::mouseClick(&ChildOf<QPushButton>(*login, "_loginButton"), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return !app().alerts().isEmpty(); }));
  // The whole list is compared, so a second alert for the same failure would break this as well.
  EXPECT_EQ(app().alerts(), QStringList{qtTrId("S_USERNAME_PASSWORD_8000")});
  // Gives pending events their turn before the checks that something did not happen; a segue still
  // waiting in the queue would otherwise go unnoticed.
  DrainEvents();
  EXPECT_EQ(SegueCount(QStringLiteral("login2main")), 0);
  EXPECT_TRUE(login->view()->window()->isVisible());
  EXPECT_FALSE(ChildOf<QPushButton>(*login, "_loginButton").isHidden());
  EXPECT_EQ(RequestsTo("POST", "/api/user/signin").size(), 1u);
}

TEST_F(AppWalkTest, TheBannerShowsWhileTheServiceIsDownAndReconnectionHidesIt) {
  ASSERT_NE(SignInThroughTheScreens(), nullptr);
  ASSERT_TRUE(BannerHidden());
  const std::shared_ptr<XmppClient> client = XmppClient::SharedClient();
  ASSERT_NE(client, nullptr);
  // Set before the connection is cut, so the attempts that follow come quickly: the first delay is
  // 100 milliseconds and the longest 400, which leaves room for several within the wait below.
  client->reconnectBackoffFirstMilliseconds = 100;
  client->reconnectBackoffLongestMilliseconds = 400;

  // New connections are refused before the old one is aborted. In the other order the client could
  // be back before the banner was ever seen.
  service().Command({{"op", "set"}, {"accept", "refuse"}, {"port", "xmpp"}});
  service().Command({{"op", "kick"}, {"uid", "u1"}, {"mode", "abort"}});
  ASSERT_TRUE(WaitFor([&] { return BannerShown(); }));
  service().Command({{"op", "set"}, {"accept", "normal"}, {"port", "xmpp"}});
  // Waits twice as long as usual, as the client first has to make another attempt and then bind
  // before the banner can go.
  EXPECT_TRUE(WaitFor([&] { return BannerHidden(); }, kAppWait * 2));
  int bindings = 0;
  // IsConnection returns a predicate, and its bool result is added as 0 or 1.
  for (const Json& event : service().Events()) bindings += IsConnection("xmpp", "bound")(event);
  EXPECT_EQ(bindings, 2) << "signed in once, then bound again after the restart";

  // The new connection carries messages again.
  Deliver(ChannelStanza("back1", "c1", "u2", "Back again"));
  ClickConversation(QStringLiteral("c1"));
  EXPECT_TRUE(WaitFor([&] { return ShowsMessage("Back again"); }));
  EXPECT_TRUE(SignOut());
}

TEST_F(AppWalkTest, StarMovesTheRowToStarredSelectedAndLeaveRemovesIt) {
  ASSERT_NE(SignInThroughTheScreens(), nullptr);
  ClickConversation(QStringLiteral("c2"));
  ASSERT_EQ(Chat().channelID(), QStringLiteral("c2"));
  // The starting point has to be unstarred, or the wait after the click would succeed without the
  // click having done anything.
  ASSERT_FALSE(IsStarred(QStringLiteral("c2")));

  ChildOf<QAbstractButton>(Chat(), "_starButton").click();
  ASSERT_TRUE(WaitFor([&] { return IsStarred(QStringLiteral("c2")); }));
  // The row has changed its section, yet the selection and the chat pane must stay on the same
  // conversation.
  EXPECT_EQ(SelectedConversation(), QStringLiteral("c2"));
  EXPECT_EQ(Chat().channelID(), QStringLiteral("c2"));
  EXPECT_TRUE(ChildOf<BXKButton>(Chat(), "_starButton").isSelected());
  EXPECT_EQ(RequestsTo("PUT", "/api/channels/c2/star").size(), 1u);

  // Decides the answer to the confirmation in advance, because the leave button asks before it
  // acts.
  recorder().setConfirms(true);
  QTest::mouseClick(&ChildOf<QPushButton>(Chat(), "_leaveButton"), Qt::LeftButton);
  // A negative row means that the list no longer holds the conversation.
  ASSERT_TRUE(WaitFor([&] { return List().sessionItem().rowForChannelID("c2") < 0; }));
  EXPECT_EQ(app().alerts(), QStringList{qtTrId("S_LEAVE_CHANNEL_ALERT")});
  DrainEvents();
  EXPECT_EQ(RequestsTo("PUT", "/api/channels/c2/leave").size(), 1u);
  // With the selected row gone the selection falls to c1, and the pane has to agree with it.
  EXPECT_EQ(SelectedConversation(), QStringLiteral("c1"));
  EXPECT_EQ(Chat().channelID(), QStringLiteral("c1")) << "the chat pane follows the list";
  EXPECT_TRUE(SignOut());
}

TEST_F(AppWalkTest,
       ChannelsCreatedOrJoinedFromTheJoinListAndADirectMessageFromTheMembersGetSelected) {
  ASSERT_NE(SignInThroughTheScreens(), nullptr);
  // Dave has no direct message yet: the demo team's answer for anyone new.
  const QString withDave =
      QString::fromStdString(json::Text(ScenarioAnswer("POST", "/api/session", Json()), "_id"));
  ASSERT_FALSE(withDave.isEmpty());
  // No row yet, so selecting this id at the end proves that the direct message was made during the
  // test.
  ASSERT_EQ(List().sessionItem().rowForChannelID(withDave), -1);

  // Add menu, "join channel", "new", a name, "create"; the same for a group.
  JoinChannelViewController* list = OpenJoinChannelList();
  ASSERT_NE(list, nullptr);
  // Turns null when the screen is destroyed, while the raw pointer would give no sign of it. It
  // lets the test wait below until the first list is gone before it opens another.
  const QPointer<JoinChannelViewController> closedList(list);
  const std::shared_ptr<BXCChannel> channel = CreateFrom(list->newButton(), "launch");
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->name(), "launch");
  // Channel and group are created through the same request path, so this flag is what tells the
  // two results apart.
  EXPECT_TRUE(channel->isPublicChannel());
  EXPECT_EQ(Chat().channelID(), QString::fromStdString(channel->channelID()));
  auto* const groups = OpenJoinList<JoinGroupViewController>("S_SESSION_CREATE_GROUP_MENU_TITLE",
                                                             QStringLiteral("session2joingroup"));
  ASSERT_NE(groups, nullptr);
  const std::shared_ptr<BXCChannel> group = CreateFrom(groups->newButton(), "launch-crew");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->name(), "launch-crew");
  EXPECT_FALSE(group->isPublicChannel());
  EXPECT_EQ(Chat().channelID(), QString::fromStdString(group->channelID()));
  EXPECT_EQ(RequestsTo("POST", "/api/channel").size(), 2u);

  // A channel joined from a list opened again, once the closed one is gone.
  ASSERT_TRUE(WaitFor([&] { return closedList.isNull(); }));
  list = OpenJoinChannelList();
  ASSERT_NE(list, nullptr);
  const auto& shown = list->shownChannels();
  const auto releases = std::find_if(
      shown.begin(), shown.end(), [](const auto& channel) { return channel->channelID() == "c3"; });
  ASSERT_NE(releases, shown.end());
  // Row numbers follow the order of shownChannels(), so the distance from the beginning is the row
  // of c3.
  auto* const row = dynamic_cast<JoinCellView*>(
      list->tableView()->rowViewAtRow(static_cast<int>(releases - shown.begin()), true));
  ASSERT_NE(row, nullptr);
  // Carol made it; the date in the medium style with hours and minutes.
  const QDateTime created =
      QDateTime::fromSecsSinceEpoch(static_cast<qint64>((*releases)->createTime()), Qt::LocalTime);
  // The expected date is made from the channel's own creation time in local time, so the result
  // does not depend on the machine's time zone.
  EXPECT_EQ(row->createdInfoLabel()->text(),
            "Created by Carol Chen on " + QLocale().toString(created, "MMM d, yyyy HH:mm"));
  QTest::mouseClick(row->joinButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return SelectedConversation() == QStringLiteral("c3"); }));
  EXPECT_EQ(Chat().channelID(), QStringLiteral("c3"));
  EXPECT_EQ(RequestsTo("PUT", "/api/channels/c3/join").size(), 1u);

  // The members of general; Dave has no direct message yet.
  ClickConversation(QStringLiteral("c1"));
  QTest::mouseClick(&ChildOf<QPushButton>(Chat(), "_membersButton"), Qt::LeftButton);
  auto* const members = PanelTop<ChannelMembersViewController>();
  ASSERT_NE(members, nullptr);
  // Once the panel has slid in: the pointer stays off rows that move under it.
  ASSERT_TRUE(WaitFor([&] { return PanelSettled(); }));
  BXKTableView& table = ChildOf<BXKTableView>(*members, "_membersTableView");
  ChannelMembersCell* dave = nullptr;
  // The member rows may come in after the panel has opened, so every attempt goes through the
  // table again until the name turns up; the !dave test stops at the first match.
  ASSERT_TRUE(WaitFor([&] {
    for (int row = 0; row < table.numberOfRows() && !dave; ++row) {
      auto* const cell = dynamic_cast<ChannelMembersCell*>(table.rowViewAtRow(row, true));
      if (cell && cell->nameLabel()->text() == QStringLiteral("Dave Diaz")) dave = cell;
    }
    return dave != nullptr;
  }));
  // The enter event comes before the click, in the order a real pointer would cause them.
  Hover(*dave);
  QTest::mouseClick(dave->messageButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return SelectedConversation() == withDave; }));
  EXPECT_EQ(Chat().channelID(), withDave);
  // Compared as raw text, so even the space after the colon counts.
  EXPECT_EQ(json::Text(RequestsTo("POST", "/api/session").front(), "body"), R"({"uid": "u4"})");
  EXPECT_TRUE(WaitFor([&] { return Panel() == nullptr; })) << "the closed panel is let go";
  EXPECT_TRUE(SignOut());
}

TEST_F(AppWalkTest, FilesPanelFromTheBoxToADetailAndBackAndFromAMessageToAComment) {
  ASSERT_NE(SignInThroughTheScreens(), nullptr);
  ClickConversation(QStringLiteral("c1"));

  // Files button: the box; a file: its detail in the same panel; back: the box.
  QTest::mouseClick(&ChildOf<QPushButton>(Chat(), "_boxButton"), Qt::LeftButton);
  auto* const box = PanelTop<BoxViewController>();
  ASSERT_NE(box, nullptr);
  // Remembers the navigation controller itself, first to show that the detail opens within the
  // same panel and later that this panel has been destroyed.
  const QPointer<BXKNavigationController> boxPanel(Panel());
  ASSERT_TRUE(WaitFor([&] { return !box->entities().empty(); }));
  const auto plan = std::find_if(box->entities().begin(), box->entities().end(),
                                 [](const auto& entity) { return entity->name() == "plan.pdf"; });
  ASSERT_NE(plan, box->entities().end());
  // A copy, as the id is needed long after the iterator into the box's entities has served its
  // purpose.
  const std::string fileID = (*plan)->entityID();
  ClickRow(*box->tableView(), static_cast<int>(plan - box->entities().begin()));
  auto* const pushed = PanelTop<FileDetailViewController>();
  ASSERT_NE(pushed, nullptr);
  EXPECT_EQ(Panel(), boxPanel.data());
  // The detail lies on top of the box instead of replacing it, which is what the back button
  // relies on.
  EXPECT_EQ(Panel()->viewControllers().size(), 2);
  EXPECT_EQ(pushed->entity()->entityID(), fileID);
  QTest::mouseClick(pushed->backButton(), Qt::LeftButton);
  // Compared by pointer: it has to be the same box as before, not a new one that looks alike.
  ASSERT_TRUE(WaitFor([&] { return PanelTop<BoxViewController>() == box; }));
  EXPECT_EQ(Panel()->viewControllers().size(), 1);

  // The file's name in its message: its detail alone in a new panel.
  const auto message = std::find_if(
      Chat().chatDatas().begin(), Chat().chatDatas().end(), [&fileID](const auto& row) {
        const auto& shown = row->message();
        // Section headers may carry no message, and only messages of the file type are asked for
        // their entity, so the search passes over all other rows.
        const auto entity =
            shown && shown->contentType() == BXCMessageContentTypeFile ? shown->entity() : nullptr;
        return entity && entity->entityID() == fileID;
      });
  ASSERT_NE(message, Chat().chatDatas().end());
  BXKAttributedLabel* name = nullptr;
  for (BXKAttributedLabel* label : (*message)->view()->findChildren<BXKAttributedLabel*>()) {
    // The file name is recognised by its link, as a row may hold further labels without one.
    if (!label->actionlinkInfos().empty()) name = label;
  }
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->stringValue(), QStringLiteral("plan.pdf"));
  // Clicks the middle of the link's first rectangle in the label's own coordinates; the middle of
  // the label could lie beside the link.
  QTest::mouseClick(name, Qt::LeftButton, {},
                    name->actionlinkInfos().front().rects.front().center().toPoint());
  ASSERT_TRUE(WaitFor([&] { return PanelTop<FileDetailViewController>() != nullptr; }));
  EXPECT_TRUE(WaitFor([&] { return boxPanel.isNull(); })) << "the replaced panel is let go";
  // One screen only: opened from a message, the detail has no box beneath it to go back to.
  EXPECT_EQ(Panel()->viewControllers().size(), 1);
  FileDetailViewController& opened = *PanelTop<FileDetailViewController>();
  EXPECT_EQ(opened.entity()->entityID(), fileID);

  // A comment posted there reaches the service.
  QTest::keyClicks(opened.commentTextField(), "Looks good");
  QTest::mouseClick(opened.postCommentButton(), Qt::LeftButton);
  const std::string commentPath = "/api/entities/" + fileID + "/comment";
  ASSERT_TRUE(WaitFor([&] { return RequestsTo("POST", commentPath).size() == 1; }));
  const Json body = Json::parse(json::Text(RequestsTo("POST", commentPath).front(), "body"));
  EXPECT_EQ(json::Text(body, "content"), "Looks good");
  // Awaited apart from the request, because the field may be emptied only after the request has
  // been recorded.
  EXPECT_TRUE(WaitFor([&] { return opened.commentTextField()->toPlainText().isEmpty(); }));
  EXPECT_TRUE(SignOut());
}

// The avatars of the member panel and of the add-member sheet over it are
// on the screen: each member's picture, or the initial of one without a
// picture or whose picture fails, never a blank box.
TEST_F(AppWalkTest, TheMemberPanelAndTheAddMemberSheetPaintEachMembersAvatar) {
  ASSERT_NE(SignInThroughTheScreens(), nullptr);
  const auto users = BXCUserManager::defaultManager();
  ASSERT_NE(users, nullptr);
  // Whether `avatar` holds a member's picture, not the initial shown first.
  const auto holdsPicture = [&users](ChannelAddMemberCell& cell) {
    const auto user = users->fetchUserFromCacheByUID(cell.userID.toStdString());
    QLabel& avatar = *cell.avatarImageView();
    return user && !avatar.pixmap().isNull() &&
           avatar.pixmap().toImage() !=
               AvatarInitials::picture(*user, avatar.size(), kAvatarScale).toImage();
  };
  // The group "design": Alice and Carol; outside it Bob and the bot with
  // pictures, Dave and Mallory without, and a bot whose picture is missing.
  ClickConversation(QStringLiteral("g1"));
  QTest::mouseClick(&ChildOf<QPushButton>(Chat(), "_membersButton"), Qt::LeftButton);
  auto* const members = PanelTop<ChannelMembersViewController>();
  ASSERT_NE(members, nullptr);
  BXKTableView& memberRows = ChildOf<BXKTableView>(*members, "_membersTableView");
  ASSERT_TRUE(WaitFor([&] { return memberRows.numberOfRows() == 3; }));
  EXPECT_TRUE(WaitFor([&] {
    // A fresh picture of the window for every attempt, since avatars may still be painted after
    // the rows exist.
    const QImage shown = ShownPixels(*members->view()->window());
    // Row 0 is the entry for adding members; the two members follow it.
    for (const int row : {1, 2}) {
      auto& cell = dynamic_cast<ChannelMembersCell&>(*memberRows.rowViewAtRow(row, true));
      if (!PaintsItsPicture(shown, *cell.avatarImageView())) return false;
    }
    return true;
  })) << "the member panel";

  const QString segue = QStringLiteral("memners2addmemer");
  const int before = SegueCount(segue);
  // The count must rise within the click, before the wait for the sheet starts.
  ClickRow(memberRows, 0);
  ASSERT_EQ(SegueCount(segue), before + 1);
  auto* const sheet = WaitForSegue<ChannelAddMemberViewController>(segue);
  ASSERT_NE(sheet, nullptr);
  BXKTableView& outside = ChildOf<BXKTableView>(*sheet, "_membersTableView");
  ASSERT_TRUE(WaitFor([&] { return outside.numberOfRows() >= 4; }));
  std::vector<ChannelAddMemberCell*> cells;
  for (int row = 0; row < outside.numberOfRows(); ++row) {
    cells.push_back(&dynamic_cast<ChannelAddMemberCell&>(*outside.rowViewAtRow(row, true)));
  }
  QString unpainted;
  EXPECT_TRUE(WaitFor([&] {
    const QImage shown = ShownPixels(*sheet->view()->window());
    // Emptied for each attempt, so the failure message names only the avatars that were still
    // wrong at the last one.
    unpainted.clear();
    for (ChannelAddMemberCell* const cell : cells) {
      const bool pictured = cell->userID == "u2" || cell->userID == "u5";
      // Works in both directions: u2 and u5 must hold their picture and the others must still hold
      // their initial. The initial is a pixmap too, so the test of the pixels applies to every
      // cell.
      if (!PaintsItsPicture(shown, *cell->avatarImageView()) || pictured != holdsPicture(*cell)) {
        unpainted += cell->nameLabel()->text() + QStringLiteral("; ");
      }
    }
    return unpainted.isEmpty();
  })) << "the sheet's avatars of "
      << unpainted.toStdString();
  EXPECT_TRUE(SignOut());
}

// What the service sent is on the screen, not only in the widgets: each
// panel and list paints the names of its rows.
TEST_F(AppWalkTest, EveryPanelAndListPaintsTheRowsTheServiceSent) {
  ASSERT_NE(SignInThroughTheScreens(), nullptr);
  BXKTableView& conversations = List().sessionOutlineView();
  EXPECT_EQ(Unpainted(conversations,
                      RowTexts(conversations, 3, &SessionChannelCellView::sessionNameLabel)),
            "");

  ClickConversation(QStringLiteral("c1"));
  // Stops the test here, because the wait below dereferences the row.
  ASSERT_NE(LastRow(), nullptr);
  EXPECT_TRUE(WaitFor([&] {
    return ShowsOwnInk(ShownPixels(*Chat().view()->window()), *LastRow()->view());
  })) << "the newest message of the open conversation";

  QTest::mouseClick(&ChildOf<QPushButton>(Chat(), "_membersButton"), Qt::LeftButton);
  auto* const members = PanelTop<ChannelMembersViewController>();
  ASSERT_NE(members, nullptr);
  BXKTableView& memberRows = ChildOf<BXKTableView>(*members, "_membersTableView");
  // The "add" row, then the six members.
  ASSERT_TRUE(WaitFor([&] { return memberRows.numberOfRows() == 7; }));
  const QStringList memberNames = RowTexts(memberRows, 7, &ChannelMembersCell::nameLabel);
  // Guards the comparison that follows: with an empty list of names Unpainted() would have nothing
  // to miss and would pass.
  ASSERT_EQ(memberNames.size(), 6);
  EXPECT_EQ(Unpainted(*members->view(), memberNames), "");

  QTest::mouseClick(&ChildOf<QPushButton>(Chat(), "_boxButton"), Qt::LeftButton);
  auto* const box = PanelTop<BoxViewController>();
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(WaitFor([&] { return box->entities().size() == 5; }));
  EXPECT_EQ(
      Unpainted(*box->view(), RowTexts(*box->tableView(), 5, &BoxDefaultCellView::titleLabel)), "")
      << "All";
  // All comes last on purpose, so that the search for plan.pdf after the loop runs over the whole
  // box and not over one kind.
  for (const BXCEntityType kind :
       {BXCEntityTypePicture, BXCEntityTypeSnippet, BXCEntityTypeDocument, BXCEntityTypeAll}) {
    QTest::mouseClick(box->filterButton(kind), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] {
      // The filter, the entities and the table can change one after another; names are read only
      // when all three agree, and an empty list in between does not end the wait.
      return box->currentEntityType() == kind && !box->entities().empty() &&
             box->tableView()->numberOfRows() == static_cast<int>(box->entities().size());
    })) << static_cast<int32_t>(kind);
    // At most five rows are compared, fewer if the filter leaves fewer: two entities give 2, eight
    // give 5.
    const int rows = static_cast<int>(std::min<size_t>(box->entities().size(), 5));
    EXPECT_EQ(
        Unpainted(*box->view(), RowTexts(*box->tableView(), rows, &BoxDefaultCellView::titleLabel)),
        "")
        << static_cast<int32_t>(kind);
  }

  const auto plan = std::find_if(box->entities().begin(), box->entities().end(),
                                 [](const auto& entity) { return entity->name() == "plan.pdf"; });
  ASSERT_NE(plan, box->entities().end());
  ClickRow(*box->tableView(), static_cast<int>(plan - box->entities().begin()));
  auto* const detail = PanelTop<FileDetailViewController>();
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(Unpainted(*detail->view(), {detail->headerCell().fileTitleLabel()->text(),
                                        detail->headerCell().creatorNameLabel()->text()}),
            "");

  JoinChannelViewController* const channels = OpenJoinChannelList();
  ASSERT_NE(channels, nullptr);
  // Without any channel there would be no names to look for, and the painting check would pass
  // without having shown anything.
  ASSERT_FALSE(channels->shownChannels().empty());
  const int channelRows = static_cast<int>(channels->shownChannels().size());
  EXPECT_EQ(Unpainted(*channels->view(),
                      RowTexts(*channels->tableView(), channelRows, &JoinCellView::nameLabel)),
            "");
  // Closing may hide the window or destroy it. The guarded pointer allows for both, and asking
  // isNull() first keeps the wait from touching a window that is gone.
  const QPointer<QWidget> channelsWindow = channels->view()->window();
  QTest::mouseClick(channels->closeButton(), Qt::LeftButton);
  EXPECT_TRUE(WaitFor([&] { return channelsWindow.isNull() || !channelsWindow->isVisible(); }));
  auto* const groups = OpenJoinList<JoinGroupViewController>("S_SESSION_CREATE_GROUP_MENU_TITLE",
                                                             QStringLiteral("session2joingroup"));
  ASSERT_NE(groups, nullptr);
  const int groupRows = static_cast<int>(groups->shownChannels().size());
  EXPECT_EQ(Unpainted(*groups->view(),
                      RowTexts(*groups->tableView(), groupRows, &JoinCellView::nameLabel)),
            "");
  // The window is remembered before the click, since the screen it is reached through may go away
  // together with it.
  const QPointer<QWidget> groupsWindow = groups->view()->window();
  QTest::mouseClick(groups->closeButton(), Qt::LeftButton);
  EXPECT_TRUE(WaitFor([&] { return groupsWindow.isNull() || !groupsWindow->isVisible(); }));
  EXPECT_TRUE(SignOut());
}

}  // namespace
}  // namespace brixo::test
