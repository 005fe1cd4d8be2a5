/*
 * Runs a ChatViewController in a shown window against a test service and checks its rows, header,
 * side panels, keyboard handling and what assistive technology reads. Messages reach it in three
 * ways: Save writes to the cache, which resetData then reads; Inject and InjectDirect have the
 * service deliver a stanza over XMPP; and Route sets the answer to the HTTP request that a wheel
 * turn at the top of the list makes. A route has to be set before the action that asks for it.
 * Most outcomes are polled with WaitFor, and checks that something did not happen first drain
 * events or wait for a later marker.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <QTest>
#include <QTextEdit>
#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/capture/SnipManager.h"
#include "app/capture/SnipWindow.h"
#include "app/channels/ChannelMembersViewController.h"
#include "app/chat/BXKAttributedLabel.h"
#include "app/chat/BXKChatData.h"
#include "app/chat/ChatTextCellView.h"
#include "app/chat/ChatViewController.h"
#include "app/chat/ChatViewControllerDelegate.h"
#include "app/files/BoxViewController.h"
#include "app/files/FileDetailViewController.h"
#include "app/kit/Accessibility.h"
#include "app/kit/Additions/StringAddition.h"
#include "app/kit/AlertPresenter.h"
#include "app/kit/CoveredControls.h"
#include "app/kit/TeamNames.h"
#include "app/kit/ViewController/BXKNavigationController.h"
#include "app/kit/ViewController/PopoverController.h"
#include "app/kit/Views/BXKAnnouncementView.h"
#include "app/kit/Views/BXKButton.h"
#include "app/kit/Views/BXKTableRowView.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/kit/Views/BXKTextView.h"
#include "app/kit/Views/BXKToastView.h"
#include "app/kit/Views/ScrollRefreshScrollView.h"
#include "cocoa/BXCConversationListReader.h"
#include "cocoa/BXCEntity.h"
#include "cocoa/BXCUser.h"
#include "cocoa/Chat/BXCChatManager.h"
#include "cocoa/Chat/BXCDraft.h"
#include "cocoa/Chat/BXCMessage.h"
#include "core/network/http_client.h"
#include "tests/app/support/app_session_fixture.h"
#include "tests/app/support/capture_driver.h"
#include "tests/app/support/url_sink.h"
#include "tests/app/support/wheel_event.h"

namespace brixo::test {
namespace {

// Gives local time, so dates from here fall on the days a user in the machine's zone would see:
// At(10, 23, 50) and At(11, 0, 10) are 20 minutes apart yet on two days. Hour and minute must be
// valid for QTime, so callers with many messages split the index, as in i / 60 and i % 60.
double At(int day, int hour, int minute) {
  return static_cast<double>(
      QDateTime(QDate(2026, 5, day), QTime(hour, minute)).toSecsSinceEpoch());
}

// Records what the conversation list would hear.
class ListRecorder : public QObject, public ChatViewControllerDelegate {
 public:
  void didLeaveChannel(ChatViewController&, const QString& channelID) override {
    left.push_back(channelID);
  }
  // Keeps the three arguments as one text, with the flag and the type as numbers: starring channel
  // g1 gives "1 1 g1", and starring direct conversation d2 gives "1 2 d2".
  void didStar(ChatViewController&, bool starred, BXCChannelType type,
               const QString& channelID) override {
    stars.push_back(
        QStringLiteral("%1 %2 %3").arg(starred).arg(static_cast<int>(type)).arg(channelID));
  }
  std::vector<QString> left;
  std::vector<QString> stars;
};

// Holds a loaded chat view with no conversation open; a test opens one with resetData, usually
// after saving the messages it needs. Cached and injected messages come from u2.
class ChatViewControllerTest : public AppSessionTest {
 protected:
  void SetUp() override {
    AppSessionTest::SetUp();
    if (HasFatalFailure()) return;
    director_ = SignIn();
    ASSERT_NE(director_, nullptr);
    // The odd values carry the tests: "Ann <b>" and "<i>build</i>" would change if drawn as rich
    // text, u2 has a phone number while u3 has none, u4 differs from them by its role, and c0 and
    // g1 differ from the other channels by visibility.
    FillCaches({{"users",
                 {{{"uid", "u2"}, {"name", "ann"}, {"display_name", "Ann <b>"}, {"mobile", "555"}},
                  {{"uid", "u3"}, {"name", "cy"}, {"display_name", "Cy"}},
                  {{"uid", "u4"}, {"name", "bot"}, {"display_name", "Bot"}, {"role", 5}}}},
                {"channels",
                 {{{"_id", "c0"}, {"name", "团队公告"}, {"desc", "all"}, {"visibility", 1}},
                  {{"_id", "c1"}, {"name", "dev"}, {"desc", "<i>build</i>"}, {"starred", 1}},
                  {{"_id", "c2"}, {"name", "other"}},
                  {{"_id", "g1"}, {"name", "team"}, {"visibility", 2}}}},
                {"ims",
                 {{{"_id", "d2"}, {"to", {{"uid", "u2"}}}},
                  {{"_id", "d3"}, {"to", {{"uid", "u3"}}}},
                  {{"_id", "d4"}, {"to", {{"uid", "u4"}}}}}}});
    chat_ = std::make_unique<ChatViewController>();
    chat_->setDelegate(&list_);
    chat_->view()->resize(700, 560);
    chat_->view()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(chat_->view()));
  }

  void TearDown() override {
    chat_.reset();
    AppSessionTest::TearDown();
  }

  // Writes a message to the cache without telling the view, so it shows up at the next read of the
  // conversation. Callers that need more, such as an entity, set it on the returned message and
  // save it again under the same id, which replaces the first copy instead of adding a second.
  static std::shared_ptr<BXCMessage> Save(const std::string& channel, const std::string& id,
                                          double createdAt, uint64_t contentType = 1,
                                          uint64_t state = 0, const std::string& text = "hi") {
    auto message = BXCMessage::createTextMessageWithToChannel(channel, text, false);
    message->setMessageID(id);
    message->setCreatedAt(createdAt);
    message->setFromType(BXCMessageFromTypeUser);
    message->setUid("u2");
    message->setContentType(static_cast<BXCMessageContentType>(contentType));
    message->setState(static_cast<BXCMessageState>(state));
    BXCChatManager::sharedManager()->saveMessageToCache(*message);
    return message;
  }

  // A channel message from u2 arriving over XMPP.
  void Inject(const std::string& channel, const std::string& id, double createdAt) {
    // For a channel the conversation is in the sender's address, with u2 as the resource. The time
    // is cut to whole seconds before ".000" is added, because std::to_string of a double would
    // bring six decimals of its own.
    const std::string xml =
        "<message type='groupchat' id='" + id + "' from='" + channel + "@channel." +
        service().domain() + "/u2' to='u1@" + service().domain() +
        "'><body>live</body><bx_tt>1</bx_tt><bx_sid/><bx_type>1</bx_type><bx_ft>1</bx_ft>"
        "<tstamp>" +
        std::to_string(static_cast<long long>(createdAt)) + ".000</tstamp></message>";
    ASSERT_GE(json::Int32(service().Command({{"op", "send"}, {"to", "u1"}, {"xml", xml}}), "count"),
              1);
  }

  // A direct message of conversation `im` from u2 arriving over XMPP.
  void InjectDirect(const std::string& im, const std::string& id, double createdAt) {
    // A direct message comes from the person's own address, so the conversation is named in bx_sid
    // instead, and bx_tt is 2 where Inject has 1. The sender is u2 whatever `im` is.
    const std::string xml =
        "<message type='chat' id='" + id + "' from='u2@" + service().domain() + "/p' to='u1@" +
        service().domain() + "'><body>live</body><bx_tt>2</bx_tt><bx_sid>" + im +
        "</bx_sid><bx_type>1</bx_type><bx_ft>1</bx_ft><tstamp>" +
        std::to_string(static_cast<long long>(createdAt)) + ".000</tstamp></message>";
    ASSERT_GE(json::Int32(service().Command({{"op", "send"}, {"to", "u1"}, {"xml", xml}}), "count"),
              1);
  }

  std::vector<std::string> ShownIds() const {
    std::vector<std::string> ids;
    for (const auto& message : chat_->messages()) ids.push_back(message->messageID());
    return ids;
  }

  // "H" for a day header, "M" for a message row.
  std::string Kinds() const {
    // Turns the row order into a short text that a test can compare whole: one message on each of
    // two days gives "HMHM".
    std::string kinds;
    for (const auto& row : chat_->chatDatas()) kinds += row->isSectionHeader() ? 'H' : 'M';
    return kinds;
  }

  BXKTableView& Table() const { return *chat_->chatTableView(); }
  // An outlet of the scene by its name.
  template <typename Widget>
  Widget& Outlet(const char* name) const {
    auto* const found = chat_->view()->findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return *found;
  }
  ScrollRefreshScrollView& Scroll() const {
    return Outlet<ScrollRefreshScrollView>("_chatScrollView");
  }
  QTextEdit& Input() const { return Outlet<QTextEdit>("_chatInputView"); }

  // Side panels shown in the chat view.
  std::vector<QWidget*> Panels() const {
    // A panel is told from the view's other direct children by its graphics effect. Giving another
    // visible direct child an effect would make it count as a panel here.
    std::vector<QWidget*> panels;
    for (QWidget* child : chat_->view()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (child->graphicsEffect() && child->isVisible()) panels.push_back(child);
    }
    return panels;
  }

  std::shared_ptr<BXCDirector> director_;
  // Declared before chat_, which holds a pointer to it, so that it is destroyed after it.
  ListRecorder list_;
  std::unique_ptr<ChatViewController> chat_;
};

TEST_F(ChatViewControllerTest, LiveMessagesOnANewDayShowItsHeaderAsARebuildDoes) {
  // Four messages in c1: one on the 10th and three on the 11th, which gives a header and one row,
  // then a header and three, "HMHMMM". The fifth goes to c2 and must not show.
  Save("c1", "m1", At(10, 23, 50));
  Save("c1", "m2", At(11, 0, 10));
  Save("c1", "m3", At(11, 9, 0));
  Save("c1", "m4", At(11, 9, 1), 3, 0, "");
  Save("c2", "x1", At(11, 9, 2));
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
  EXPECT_EQ(Kinds(), "HMHMMM");
  EXPECT_EQ(Table().numberOfRows(), 6);
  EXPECT_EQ(Table().rectOfRow(0).height(), 40);
  // A message row is 25 taller than its view, while a day header is 40 whatever it holds.
  EXPECT_EQ(Table().rectOfRow(1).height(), chat_->chatDatas()[1]->view()->height() + 25);
  EXPECT_EQ(Table().rectOfRow(5).height(), 1) << "an empty activity";

  // The first message of the 12th adds two rows, its header and itself: 6 becomes 8.
  Inject("c1", "live1", At(12, 8, 0));
  ASSERT_TRUE(WaitFor([&] { return Table().numberOfRows() == 8; }));
  EXPECT_EQ(Kinds(), "HMHMMMHM") << "the new day's header comes with its first message";
  EXPECT_EQ(Table().rectOfRow(6).height(), 40);
  QScrollBar& bar = *Scroll().verticalScrollBar();
  // The list was at its end when the message came, so it has to follow it there.
  EXPECT_EQ(bar.value(), bar.maximum());
  Inject("c2", "live2", At(12, 8, 1));
  Inject("c1", "live3", At(12, 8, 2));
  // Rows alone would not do: a rebuild after the window's first resize may add
  // the new day's header meanwhile.
  ASSERT_TRUE(WaitFor([&] { return chat_->messages().back()->messageID() == "live3"; }));
  for (const auto& message : chat_->messages()) {
    EXPECT_NE(message->messageID(), "live2") << "the c2 message was skipped";
  }

  // The second message of the 12th needs no header, so 8 becomes 9.
  ASSERT_TRUE(WaitFor([&] { return Table().numberOfRows() == 9; }));
  EXPECT_EQ(Kinds(), "HMHMMMHMM");

  chat_->view()->window()->resize(760, 560);
  ASSERT_TRUE(WaitFor([&] { return chat_->chatDatas().size() == 9; }));
  EXPECT_EQ(Kinds(), "HMHMMMHMM") << "a rebuild shows the same headers";
}

// Both direct messages below come from u2, so the sender cannot tell the conversations apart; the
// pane has to go by the conversation id in the stanza.
TEST_F(ChatViewControllerTest, ADirectMessageOfAnotherConversationIsNotAppended) {
  Save("d2", "m1", At(11, 9, 0));
  chat_->resetData(BXCChannelTypeIM, QStringLiteral("d2"));
  ASSERT_EQ(ShownIds(), std::vector<std::string>{"m1"});
  // Both arrive on one stream, in order: once the second shows, the first
  // was heard and skipped.
  InjectDirect("d3", "other", At(12, 8, 0));
  InjectDirect("d2", "own", At(12, 8, 1));
  ASSERT_TRUE(WaitFor([&] { return ShownIds().back() == "own"; }));
  EXPECT_EQ(ShownIds(), (std::vector<std::string>{"m1", "own"}));
}

TEST_F(ChatViewControllerTest, SwitchingReadsTheDraftOnlyForAnotherConversation) {
  // Its view() is not called, and resetData then leaves the channel id empty.
  ChatViewController unloaded;
  unloaded.resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
  EXPECT_EQ(unloaded.channelID(), QString()) << "nothing before the view is loaded";

  // The draft looks like markup, so an input that read it as rich text would lose the tags.
  BXCChatManager::sharedManager()->saveDraftToCache(
      *BXCDraft::createWithChannelID("c2", "half <b>said</b>", At(11, 9, 0)));
  // 25 messages, m100 to m124, one a minute. The pane opens on the newest 20, so the first shown
  // is m105.
  for (int i = 0; i < 25; ++i) Save("c1", "m" + std::to_string(100 + i), At(11, 9, i));
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
  EXPECT_EQ(chat_->messages().size(), 20U);
  EXPECT_EQ(chat_->messages().front()->messageID(), "m105");
  Input().setPlainText(QStringLiteral("typed"));
  // Moves away from the end, so that the scroll check after the next resetData shows a move and
  // not the old position.
  Scroll().verticalScrollBar()->setValue(0);

  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
  EXPECT_EQ(Input().toPlainText(), QStringLiteral("typed"));
  EXPECT_EQ(chat_->messages().size(), 20U);
  QScrollBar& bar = *Scroll().verticalScrollBar();
  EXPECT_GT(bar.maximum(), 0);
  EXPECT_EQ(bar.value(), bar.maximum());

  // A weak pointer lets the test see the row go without keeping it alive itself.
  const std::weak_ptr<BXKChatData> left = chat_->chatDatas().back();
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c2"));
  EXPECT_EQ(Input().toPlainText(), QStringLiteral("half <b>said</b>"));
  // The rows of the conversation left are freed after the switch.
  EXPECT_TRUE(WaitFor([&left] {
    // Objects released with deleteLater wait for a DeferredDelete event, which merely processing
    // events does not deliver. It is sent by hand so that what hangs on those objects can go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return left.expired();
  }));
  // d3 has no draft, so the input must come up empty and not keep c2's text.
  chat_->resetData(BXCChannelTypeIM, QStringLiteral("d3"));
  EXPECT_EQ(Input().toPlainText(), QString());
  chat_->resetData(BXCChannelTypeIM, QStringLiteral("d2"), QStringLiteral("from the phone"));
  EXPECT_EQ(Input().toPlainText(), QStringLiteral("from the phone"));
}

TEST_F(ChatViewControllerTest, TheNewestRowStaysInViewAsThePaneResizesUntilTheUserMovesAway) {
  for (int i = 0; i < 20; ++i) Save("c1", "m" + std::to_string(100 + i), At(11, 9, i));
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
  QScrollBar& bar = *Scroll().verticalScrollBar();
  ASSERT_GT(bar.maximum(), 0);
  // "At the end" means the bar is at its current maximum, which itself changes as the pane is
  // resized, so both are read on each poll.
  const auto atEnd = [&] { return bar.value() == bar.maximum(); };

  chat_->view()->window()->resize(700, 360);
  EXPECT_TRUE(WaitFor(atEnd)) << bar.value() << " of " << bar.maximum();
  // Rows are laid out anew once the new width settles.
  const auto laidOutAgain = [&] {
    // Meant to be called right after a resize, while the rows still have their old width. It then
    // waits until the last row's width has both changed and become the table's, which rules out a
    // layout made at some width in between.
    const int before = chat_->chatDatas().back()->maxWidth();
    return WaitFor([&] {
      const int now = chat_->chatDatas().back()->maxWidth();
      return now != before && now == Table().width();
    });
  };

  // triggerAction sends the signal that a user's scrolling sends; setValue would move the bar
  // without it, and the pane would not learn that the user moved away.
  bar.triggerAction(QAbstractSlider::SliderToMinimum);
  chat_->view()->window()->resize(640, 300);
  ASSERT_TRUE(laidOutAgain());
  EXPECT_EQ(bar.value(), 0) << "the user's place is kept";

  // Going back to the end by hand makes the pane follow the newest row again.
  bar.triggerAction(QAbstractSlider::SliderToMaximum);
  chat_->view()->window()->resize(700, 260);
  ASSERT_TRUE(laidOutAgain());
  EXPECT_TRUE(WaitFor(atEnd));

  // The keyboard going up the rows brings them into view without a scroll
  // action: the view has left the newest all the same, and keeps the reader
  // where the keyboard is as the pane grows.
  constexpr int kGrowth = 100;
  Table().setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(WaitFor([&] { return Table().hasFocus(); }));
  // Goes up until the view is more than 200 short of the end, in at most 40 presses. A pane 100
  // taller has a maximum 100 lower, and a position near the end would be pushed down by that
  // alone. With a maximum of 900 and a place of 690, the new maximum of 800 still leaves 690
  // valid, so a change can only come from the pane.
  for (int presses = 0; presses < 40 && bar.value() >= bar.maximum() - 2 * kGrowth; ++presses)
    QTest::keyClick(&Table(), Qt::Key_Up);
  ASSERT_LT(bar.value(), bar.maximum() - 2 * kGrowth) << "Up never moved the view";
  const int place = bar.value();
  const int maximum = bar.maximum();
  QWidget& window = *chat_->view()->window();
  window.resize(window.width(), window.height() + kGrowth);
  ASSERT_TRUE(WaitFor([&] { return bar.maximum() < maximum; }));
  // Gives a late jump to the end the chance to happen before the position is compared.
  DrainEvents();
  EXPECT_EQ(bar.value(), place) << "the view went back to the newest";
}

// A message in the shape the page request answers with. It is addressed to c1 whatever is open,
// its time is in whole seconds, and its text is "old " and the id.
Json PageMessage(const std::string& id, double createdAt) {
  return {{"_id", id},
          {"from", {{"uid", "u2"}, {"type", 1}}},
          {"to", {{"id", "c1"}, {"type", 1}}},
          {"type", 1},
          {"body", {{"content", "old " + id}}},
          {"created_at", static_cast<long long>(createdAt)}};
}

TEST_F(ChatViewControllerTest, PullingLoadsThePageBeforeTheFirstMessage) {
  ScrollRefreshScrollView& scroll = Scroll();
  // c2 has no messages, so there is no first one to ask before: the pull must neither start a
  // refresh nor send a request.
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c2"));
  wheel(scroll, 0, 1);
  EXPECT_FALSE(scroll.isRefreshing());
  DrainEvents();
  for (const Json& request : RequestEvents()) {
    EXPECT_NE(json::Text(request, "target").rfind("/api/messages?", 0), 0U) << "nothing to page";
  }

  // The two messages differ in state, 1 and 2, and that decides what their rows show: the status
  // picture for the first, the running indicator for the second.
  Save("c1", "first", At(14, 9, 0), 1, 1);
  Save("c1", "second", At(14, 9, 5), 1, 2);
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
  ASSERT_EQ(Kinds(), "HMM");
  EXPECT_TRUE(chat_->chatDatas()[1]->statusImageView()->isVisibleTo(&Scroll()));
  EXPECT_TRUE(chat_->chatDatas()[2]->statusProgressIndicator()->isAnimating());

  // A refused page must end the refresh and leave the rows as they were, or the next pull could
  // not start.
  Route("GET", "/api/messages", {{"body", {{"code", 500}}}});
  scroll.verticalScrollBar()->setValue(0);
  wheel(scroll, 0, 1);
  ASSERT_TRUE(WaitFor([&] { return !scroll.isRefreshing(); }));
  EXPECT_EQ(Kinds(), "HMM");

  Json page = Json::array();
  // i / 7 spreads the 20 messages over three days: 0 to 6 on the 11th, 7 to 13 on the 12th and 14
  // to 19 on the 13th, hence groups of 7, 7 and 6 below.
  for (int i = 0; i < 20; ++i) {
    page.push_back(PageMessage("p" + std::to_string(i), At(11 + i / 7, 10, i)));
  }
  Route("GET", "/api/messages",
        {{"body", {{"code", 200}, {"data", {{"messages", page}, {"more", 1}}}}}});
  scroll.verticalScrollBar()->setValue(0);
  wheel(scroll, 0, 1);
  ASSERT_TRUE(WaitFor([&] { return !scroll.isRefreshing(); }));
  // The rows' pictures may be asked for after the page, or before.
  std::string target;
  // The log also holds other requests and the failed pull, so the last page request in it is kept.
  // It has to name the oldest message shown as the one to page back from.
  for (const Json& request : RequestEvents()) {
    const std::string each = json::Text(request, "target");
    if (each.rfind("/api/messages?", 0) == 0) target = each;
  }
  EXPECT_NE(target.find("ref_id=c1"), std::string::npos) << target;
  EXPECT_NE(target.find("latest_id=first"), std::string::npos) << target;
  EXPECT_NE(target.find("size=20"), std::string::npos) << target;
  EXPECT_EQ(Kinds(), "H" + std::string(7, 'M') + "H" + std::string(7, 'M') + "H" +
                         std::string(6, 'M') + "HMM");
  // The page added 20 messages and three headers, rows 0 to 22, so the header that used to be row
  // 0 is now row 23. The test asks that some part of it lies between the top and the bottom of the
  // viewport.
  const QRect row23 = Table().rectOfRow(23);
  const int top = scroll.verticalScrollBar()->value();
  EXPECT_TRUE(row23.top() < top + scroll.viewport()->height() && row23.bottom() >= top)
      << "row 23 (the header before the old first message) is in view";
}

TEST_F(ChatViewControllerTest, AnOlderPageAnsweredAfterASwitchStaysOutOfTheOtherConversation) {
  Save("c1", "first", At(14, 9, 0));
  Save("c2", "other", At(14, 9, 1));
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
  // Counts page requests over the whole log, so a second pull is told by the count reaching 2.
  // Each match adds 1, as the comparison converts to int.
  const auto pageRequests = [this] {
    int count = 0;
    for (const Json& request : RequestEvents()) {
      count += json::Text(request, "target").rfind("/api/messages?", 0) == 0;
    }
    return count;
  };
  // The answer is held back so that the switch to c2 can happen between the request and its reply.
  Route(
      "GET", "/api/messages",
      {{"hold", true},
       {"body",
        {{"code", 200},
         {"data", {{"messages", Json::array({PageMessage("p0", At(11, 10, 0))})}, {"more", 1}}}}}});
  ScrollRefreshScrollView& scroll = Scroll();
  scroll.verticalScrollBar()->setValue(0);
  wheel(scroll, 0, 1);
  // The request must have gone out for c1 before the switch; otherwise there would be no late
  // answer to test.
  ASSERT_TRUE(WaitFor([&] { return pageRequests() == 1; }));
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c2"));
  service().Command({{"op", "release"}, {"method", "GET"}, {"path", "/api/messages"}});
  const auto chat = BXCChatManager::sharedManager();
  // Two messages in c1's cache, "first" and the page's p0, show that the late answer was handled
  // and stored where it belongs.
  ASSERT_TRUE(WaitFor([&] {
    return chat->fetchMessageFromCacheByChannelID("c1", 0, At(14, 9, 0), 5, nullptr, nullptr)
               .size() == 2;
  })) << "the page is stored with its conversation";
  // c2's own pull, asked after c1's answer came, ends after that answer was
  // handled.
  Route("GET", "/api/messages", {{"body", {{"code", 500}}}});
  scroll.verticalScrollBar()->setValue(0);
  wheel(scroll, 0, 1);
  ASSERT_TRUE(WaitFor([&] { return pageRequests() == 2 && !scroll.isRefreshing(); }));
  EXPECT_EQ(ShownIds(), std::vector<std::string>{"other"});
}

TEST_F(ChatViewControllerTest, AnOlderPageGoesAboveTheRowsThereWhichStayAndKeepTheirPlace) {
  for (int i = 0; i < 20; ++i) Save("c1", "m" + std::to_string(100 + i), At(14, 9, i));
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
  // The rows are at the pane's settled width: no rebuild is still to come.
  ASSERT_TRUE(WaitFor([&] { return chat_->chatDatas().back()->maxWidth() == Table().width(); }));
  DrainEvents();
  ScrollRefreshScrollView& scroll = Scroll();
  QScrollBar& bar = *scroll.verticalScrollBar();
  bar.setValue(0);
  // Row 0 is the day header, so row 1 is the first message. Its row object, its widget and its
  // distance from the top of the view are kept to be compared after the page comes in.
  const auto firstRow = chat_->chatDatas()[1];
  // A QPointer turns null when its widget is deleted, so a widget made anew cannot pass for this
  // one even if it got the same address.
  const QPointer<BXKTableRowView> firstCell = Table().rowViewAtRow(1, false);
  ASSERT_FALSE(firstCell.isNull());
  const int shownAt = Table().rectOfRow(1).top() - bar.value();

  Json page = Json::array();
  for (int i = 0; i < 20; ++i) page.push_back(PageMessage("p" + std::to_string(i), At(14, 8, i)));
  Route("GET", "/api/messages",
        {{"body", {{"code", 200}, {"data", {{"messages", page}, {"more", 1}}}}}});
  wheel(scroll, 0, 1);
  ASSERT_TRUE(WaitFor([&] { return !scroll.isRefreshing() && chat_->messages().size() == 40U; }));
  // The page is from the day already shown, so it shares the one header and adds exactly 20 rows.
  // The message that was row 1 is therefore row 21 from here on.
  EXPECT_EQ(Kinds(), "H" + std::string(40, 'M')) << "one header for the one day";
  EXPECT_EQ(chat_->messages().front()->messageID(), "p0");
  EXPECT_EQ(chat_->chatDatas()[21], firstRow) << "the rows there are not made again";
  EXPECT_EQ(Table().rowViewAtRow(21, false), firstCell.data()) << "nor their widgets";
  // For this to hold the scroll position has to grow by the height of the rows put in above.
  EXPECT_EQ(Table().rectOfRow(21).top() - bar.value(), shownAt) << "what was shown stays in place";
}

// Each day keeps one header where an older page that spans two days meets
// the rows already there, and where the next one meets it.
TEST_F(ChatViewControllerTest, OlderPagesAcrossTwoDaysKeepOneHeaderADay) {
  for (int i = 0; i < 20; ++i) Save("c1", "m" + std::to_string(100 + i), At(14, 9, i));
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
  ScrollRefreshScrollView& scroll = Scroll();
  // Serves `page` for one pull and waits until the refresh has ended and the whole page has been
  // added. A page with a message already shown would time out here, since it adds less than its
  // size.
  const auto pull = [&](const Json& page) {
    Route("GET", "/api/messages",
          {{"body", {{"code", 200}, {"data", {{"messages", page}, {"more", 1}}}}}});
    const size_t before = chat_->messages().size();
    scroll.verticalScrollBar()->setValue(0);
    wheel(scroll, 0, 1);
    return WaitFor(
        [&] { return !scroll.isRefreshing() && chat_->messages().size() == before + page.size(); });
  };
  Json first = Json::array();
  for (int i = 0; i < 5; ++i) first.push_back(PageMessage("a" + std::to_string(i), At(13, 22, i)));
  for (int i = 0; i < 5; ++i) first.push_back(PageMessage("b" + std::to_string(i), At(14, 8, i)));
  ASSERT_TRUE(pull(first));
  // The page's five messages of the 14th join the 20 already there under one header, and the five
  // of the 13th get their own.
  EXPECT_EQ(Kinds(), "H" + std::string(5, 'M') + "H" + std::string(25, 'M'));

  Json second = Json::array();
  for (int i = 0; i < 5; ++i) second.push_back(PageMessage("c" + std::to_string(i), At(12, 22, i)));
  for (int i = 0; i < 5; ++i) second.push_back(PageMessage("d" + std::to_string(i), At(13, 8, i)));
  ASSERT_TRUE(pull(second));
  // The second page meets the first on the 13th: its five and the five there make ten under one
  // header, and the 12th comes on top.
  EXPECT_EQ(Kinds(),
            "H" + std::string(5, 'M') + "H" + std::string(10, 'M') + "H" + std::string(25, 'M'));
}

// The message ids of the rows, in order.
std::vector<std::string> RowIds(const ChatViewController& chat) {
  // Reads the rows and not messages(), so a message drawn twice is seen even if the message list
  // holds it once.
  std::vector<std::string> ids;
  for (const auto& row : chat.chatDatas()) {
    if (row->message()) ids.push_back(row->message()->messageID());
  }
  return ids;
}

bool AllDifferent(std::vector<std::string> ids) {
  // Sorting brings equal ids next to each other; the list is taken by value, so the caller's order
  // is untouched.
  std::sort(ids.begin(), ids.end());
  return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}

// Whatever a server's older page holds, no row shows twice and no cached
// message is lost.
TEST_F(ChatViewControllerTest, OlderPagesDrawEachMessageOnceAndLoseNoCachedOne) {
  std::vector<Json> cached;
  for (int i = 0; i < 25; ++i) {
    const std::string id = "m" + std::to_string(100 + i);
    Save("c1", id, At(14, 9, i));
    cached.push_back(PageMessage(id, At(14, 9, i)));
  }
  Json hostile =
      Json::array({PageMessage("h1", 0), PageMessage("p1", At(14, 8, 0)), PageMessage("h2", 0)});
  // The two times at the ends are put in afterwards as plain integers: the smallest 64-bit value,
  // and one so far ahead that the message sorts after all the others.
  hostile[0]["created_at"] = std::numeric_limits<int64_t>::min();
  hostile[2]["created_at"] = 253402300799LL;
  const struct {
    // `added` is how many messages the pull should add to the pane, which is less than the page's
    // size where the page repeats a message.
    const char* label;
    Json page;
    size_t added;
  } cases[] = {
      {"hostile times", hostile, 3},
      // The window is the newest 20: h2 of the year 9999 and m106 on.
      {"the shown messages again", Json(std::vector<Json>(cached.begin() + 6, cached.end())), 0},
      {"one message twice",
       Json::array({PageMessage("p2", At(14, 8, 2)), PageMessage("p2", At(14, 8, 2)),
                    PageMessage("p3", At(14, 8, 3))}),
       2},
  };
  ScrollRefreshScrollView& scroll = Scroll();
  const auto PageRequests = [this] {
    size_t pages = 0;
    for (const Json& request : RequestEvents()) {
      pages += json::Text(request, "target").rfind("/api/messages?", 0) == 0;
    }
    return pages;
  };
  const auto pull = [&] {
    scroll.verticalScrollBar()->setValue(0);
    wheel(scroll, 0, 1);
    return WaitFor([&] { return !scroll.isRefreshing(); });
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case starts from the newest 20 again, so messages that earlier cases stored have an
    // effect: h2, with its far-off time, takes one of the 20 places. That leaves 19 for m106 to
    // m124, the very messages the second case serves again.
    chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
    const size_t before = chat_->messages().size();
    Route("GET", "/api/messages",
          {{"body", {{"code", 200}, {"data", {{"messages", c.page}, {"more", 1}}}}}});
    ASSERT_TRUE(pull());
    EXPECT_EQ(chat_->messages().size(), before + c.added);
    EXPECT_TRUE(AllDifferent(RowIds(*chat_)));
    const auto kept = BXCChatManager::sharedManager()->fetchMessageFromCacheByChannelID(
        "c1", 0, 2446709482.0, 1000, nullptr, nullptr);
    size_t stillCached = 0;
    // The messages saved at the start are told from the served ones by the first letter of their
    // ids.
    for (const auto& message : kept) stillCached += message->messageID()[0] == 'm';
    EXPECT_EQ(stillCached, 25u) << "no cached message is lost";
    // The rest applies to the case that adds nothing. Its answer says there is more, but asking
    // again would start from the same first message, so the next pull must send no request.
    if (c.added > 0) continue;
    DrainEvents();
    const size_t asked = PageRequests();
    ASSERT_TRUE(pull());
    DrainEvents();
    EXPECT_EQ(PageRequests(), asked) << "a page with nothing new ends the paging";
  }
}

// A page far longer than asked for shows only what was asked for; the rest
// comes with the next pulls. How long the window waits meanwhile is the pane
// benchmark's figure.
TEST_F(ChatViewControllerTest, APageOfFiftyThousandShowsOnlyWhatWasAskedFor) {
  for (int i = 0; i < 20; ++i) Save("c1", "m" + std::to_string(100 + i), At(14, 9, i));
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
  Json page = Json::array();
  // One message a second from midnight of the 13th. 50,000 seconds are under 14 hours, so the
  // whole page lies before the messages of the 14th that are shown.
  for (int i = 0; i < 50000; ++i) {
    page.push_back(PageMessage("p" + std::to_string(i), At(13, 0, 0) + i));
  }
  Route("GET", "/api/messages",
        {{"body", {{"code", 200}, {"data", {{"messages", page}, {"more", 1}}}}}});
  // Serving a page this long takes seconds on a busy machine: the fixture's
  // short time-out is for replies that never come.
  HttpClient::SharedClient()->set_timeout(Scaled(std::chrono::seconds(60)));
  ScrollRefreshScrollView& scroll = Scroll();
  scroll.verticalScrollBar()->setValue(0);
  wheel(scroll, 0, 1);
  ASSERT_TRUE(WaitFor([&] { return !scroll.isRefreshing(); }, std::chrono::seconds(90)));
  DrainEvents();
  EXPECT_EQ(chat_->messages().size(), 40u);
  // The 20 nearest to the shown ones are kept, p49980 to p49999. Keeping the start of the page
  // instead would leave a gap between it and the rows.
  EXPECT_EQ(chat_->messages().front()->messageID(), "p49980");
  EXPECT_TRUE(AllDifferent(RowIds(*chat_)));
}

// Long enough to be laid out off the GUI thread, in many lines.
std::string LongText(const std::string& last) {
  // Adds 13 characters at a time until the text has twice kLongText, so the message is well past
  // the limit. `last` ends it, and finding that word in a label shows that the text was not cut
  // short.
  std::string text;
  while (text.size() < BXKChatData::kLongText * 2) text += "*many* words ";
  return text + last;
}

TEST_F(ChatViewControllerTest, ALongMessageShowsWholeOnceLaidOutAndWhatTheUserSeesStays) {
  for (int i = 0; i < 20; ++i) Save("c1", "m" + std::to_string(100 + i), At(14, 9, i));
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
  ASSERT_TRUE(WaitFor([&] { return chat_->chatDatas().back()->maxWidth() == Table().width(); }));
  QScrollBar& bar = *Scroll().verticalScrollBar();
  // This message is built by hand and given to the controller's receiving method directly, without
  // a trip through the service.
  const auto arriving = BXCMessage::createTextMessageWithToChannel("c1", LongText("new"), false);
  arriving->setMessageID("long-new");
  arriving->setCreatedAt(At(14, 10, 0));
  arriving->setFromType(BXCMessageFromTypeUser);
  arriving->setUid("u2");
  arriving->setContentType(BXCMessageContentTypeText);
  arriving->setFromID("c1");
  chat_->didReceiveChannelMessage(arriving);
  // Row 0 is the header and rows 1 to 20 are the saved messages, so the arriving one is row 21.
  const int last = 21;
  // The row grows past 200 once the text is laid out; before that the row is there but lower,
  // which is why the height is waited for and not the row alone.
  ASSERT_TRUE(WaitFor([&] { return Table().rectOfRow(last).height() > 200; }));
  EXPECT_TRUE(WaitFor([&] { return bar.value() == bar.maximum(); })) << "the newest stays in view";
  BXKAttributedLabel* const label = chat_->chatDatas()[last]->label();
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->stringValue().endsWith(QStringLiteral("many words new")));

  // An older page with a long message goes above what the user looks at.
  bar.setValue(0);
  const int shownAt = Table().rectOfRow(1).top() - bar.value();
  Json page = Json::array({PageMessage("p0", At(14, 8, 0))});
  // The long message is the oldest of the page, so it ends up in row 1, above everything the user
  // was looking at.
  page[0]["body"]["content"] = LongText("old");
  for (int i = 1; i < 20; ++i) page.push_back(PageMessage("p" + std::to_string(i), At(14, 8, i)));
  Route("GET", "/api/messages",
        {{"body", {{"code", 200}, {"data", {{"messages", page}, {"more", 1}}}}}});
  wheel(Scroll(), 0, 1);
  // 20 saved, one that arrived and 20 from the page.
  ASSERT_TRUE(WaitFor([&] { return chat_->messages().size() == 41U; }));
  ASSERT_TRUE(WaitFor([&] { return Table().rectOfRow(1).height() > 200; }));
  // The check runs after row 1 has grown, so it covers two shifts: the page being put in, and the
  // long text reaching its full height later.
  EXPECT_EQ(Table().rectOfRow(21).top() - bar.value(), shownAt)
      << "the row shown before stays in place as the long one above it grows";
}

TEST_F(ChatViewControllerTest, OnlyRowsNearTheViewHaveWidgets) {
  // Spread over five hours, one a minute, since a minute count above 59 would not make a valid
  // time.
  for (int i = 0; i < 300; ++i) Save("c1", "m" + std::to_string(1000 + i), At(14, i / 60, i % 60));
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"), std::nullopt);
  // Opening the conversation shows only its newest messages; this second read asks for all 300, so
  // that most rows lie far from the view.
  chat_->reloadData(BXCChannelTypeChannel, QStringLiteral("c1"), 300, true);
  ASSERT_EQ(chat_->messages().size(), 300U);
  // Counts rows that have a widget at present, so it falls again when rows scrolled away let
  // theirs go.
  const auto made = [this] {
    int count = 0;
    for (const auto& row : chat_->chatDatas()) count += row->hasMadeView();
    return count;
  };
  DrainEvents();
  EXPECT_GT(made(), 0);
  EXPECT_LT(made(), 100) << "rows far from the view have no widgets";
  EXPECT_TRUE(chat_->chatDatas().back()->hasMadeView());
  // Row 1 is the oldest message, as far from the view as a message can be while the list is at its
  // end.
  EXPECT_FALSE(chat_->chatDatas()[1]->hasMadeView());

  Scroll().verticalScrollBar()->setValue(0);
  DrainEvents();
  EXPECT_TRUE(chat_->chatDatas()[1]->hasMadeView()) << "made when scrolled to";
  EXPECT_FALSE(chat_->chatDatas().back()->hasMadeView()) << "let go when scrolled away";
  EXPECT_LT(made(), 100);
}

TEST_F(ChatViewControllerTest, TheHeaderFollowsTheConversationKind) {
  // One conversation and the header expected for it. The three flags say whether the members,
  // leave and call buttons show.
  struct Case {
    int type;
    const char* id;
    bool members, leave, call;
    QString title, topic;
    bool starred;
  };
  // Type 1 is a channel and 2 a direct conversation. The cases pair conversations that differ in
  // one respect: c0 cannot be left while c1 can, g1 has no description and so an empty topic, and
  // d4 has no call button though it is a direct conversation as d2 is. In a direct conversation
  // the topic line holds the person's @name.
  for (const Case& c :
       {Case{1, "c0", true, false, false, QStringLiteral("团队公告"), QStringLiteral("all"), false},
        Case{1, "c1", true, true, false, QStringLiteral("dev"), QStringLiteral("<i>build</i>"),
             true},
        Case{1, "g1", true, true, false, QStringLiteral("team"), QString(), false},
        Case{2, "d2", false, false, true, QStringLiteral("Ann <b>"), QStringLiteral("@ann"), false},
        Case{2, "d4", false, false, false, QStringLiteral("Bot"), QStringLiteral("@bot"), false}}) {
    SCOPED_TRACE(c.id);
    chat_->resetData(static_cast<BXCChannelType>(c.type), QString::fromLatin1(c.id));
    EXPECT_EQ(Outlet<QPushButton>("_membersButton").isVisibleTo(chat_->view()), c.members);
    EXPECT_EQ(Outlet<QPushButton>("_leaveButton").isVisibleTo(chat_->view()), c.leave);
    EXPECT_EQ(Outlet<QPushButton>("_callButton").isVisibleTo(chat_->view()), c.call);
    EXPECT_EQ(Outlet<QLabel>("_channelNameLabel").text(), c.title);
    // The label has to be set to plain text, because Qt's default guesses the format and could
    // take "<i>build</i>" or "Ann <b>" for markup.
    EXPECT_EQ(Outlet<QLabel>("_channelNameLabel").textFormat(), Qt::PlainText);
    EXPECT_EQ(Outlet<QLabel>("_channelTopicLabel").text(), c.topic);
    EXPECT_EQ(Outlet<BXKButton>("_starButton").isSelected(), c.starred);
  }
}

// The header and the sender lines of an open conversation mark a name as
// soon as the team's names hold one like it, and drop the mark as they lose
// it, without the conversation being opened again.
TEST_F(ChatViewControllerTest, TheHeaderAndTheRowsFollowTheTeamsNames) {
  // The team's names are shared state that outlives the test's view. Clearing them in a destructor
  // also covers a failed ASSERT, which returns from the test early.
  struct Forget {
    ~Forget() { TeamNames::set({}); }
  } forget;
  Save("c1", "m1", At(10, 23, 50));
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
  ASSERT_EQ(Kinds(), "HM");
  const auto& header = Outlet<QLabel>("_channelNameLabel");
  // Fetches the cell on each call, because the row's view may have been replaced since the last
  // one. A cell of another kind gives an empty text, which the waits below treat as not there yet.
  const auto sender = [this] {
    auto* const cell = dynamic_cast<ChatTextCellView*>(Table().rowViewAtRow(1, true));
    return cell ? cell->nameLabel()->stringValue() : QString();
  };
  EXPECT_EQ(header.text(), QStringLiteral("dev"));
  EXPECT_EQ(sender(), QStringLiteral("Ann <b>"));
  const QString mark = bxk::lookAlikeMark();
  // Each shown name gets a rival: "dev" one with a Cyrillic letter in place of the "e", and "Ann
  // <b>" one that differs in case alone. The rivals are not in the caches, so the mark must come
  // from these names.
  TeamNames::set({{QStringLiteral("channel:c1"), QStringLiteral("dev"), QStringLiteral("#dev")},
                  {QStringLiteral("channel:c9"), QStringLiteral("d\u0435v"), QStringLiteral("#x")},
                  {QStringLiteral("user:u2"), QStringLiteral("Ann <b>"), QStringLiteral("@ann")},
                  {QStringLiteral("user:u7"), QStringLiteral("ann <B>"), QStringLiteral("@a")}});
  EXPECT_TRUE(WaitFor([&] { return header.text() == QStringLiteral("dev") + mark; }));
  EXPECT_TRUE(WaitFor([&] { return sender() == QStringLiteral("Ann <b>") + mark; }));
  TeamNames::set({});
  EXPECT_TRUE(WaitFor([&] { return header.text() == QStringLiteral("dev"); }));
  EXPECT_TRUE(WaitFor([&] { return sender() == QStringLiteral("Ann <b>"); }));
}

// Each text the label had when it painted.
class PaintedTexts : public QObject {
 public:
  // The label then passes its events through this object first. QObject drops the filter by itself
  // when either of the two is destroyed.
  explicit PaintedTexts(QLabel& label) { label.installEventFilter(this); }
  // Returning false lets the event go on to the label, so watching does not keep it from being
  // painted.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) texts.append(static_cast<QLabel*>(watched)->text());
    return false;
  }
  QStringList texts;
};

// Right after a sign-in to a team of 2,000 members, one of them named like
// the conversation that opens, the header's first painted name carries the
// mark: the header waits for the session's first names rather than drawing
// the name without them.
TEST_F(ChatViewControllerTest, TheHeadersFirstPaintAfterASignInCarriesTheMark) {
  struct Forget {
    ~Forget() { TeamNames::set({}); }
  } forget;
  TeamNames::set({});
  Json members = Json::array();
  for (int i = 0; i < 2000; ++i) {
    const std::string id = "m" + std::to_string(i);
    members.push_back({{"uid", id}, {"name", id}, {"display_name", "Member " + id}});
  }
  // The one look-alike comes after the 2,000 others, so names taken in part would miss it.
  members.push_back({{"uid", "m2000"}, {"name", "mallory"}, {"display_name", "d\u0435v"}});
  FillCaches({{"users", members}});
  QLabel& header = Outlet<QLabel>("_channelNameLabel");
  // Removes whatever the header held, so that a text painted later comes from the conversation
  // being opened. Empty paints are allowed for below.
  header.clear();
  const PaintedTexts painted(header);
  // As the conversation list does with its first read: the names take it,
  // and the conversation opens in the same turn.
  BXCConversationListReader::readInBackground(
      [this](BXCConversationListReader::Contents contents) {
        TeamNames::setFromCache(std::move(contents), {});
        chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
      },
      TeamNames::membersRead());
  const QString marked = QStringLiteral("dev") + bxk::lookAlikeMark();
  ASSERT_TRUE(WaitFor([&] { return painted.texts.contains(marked); }));
  // Looks at each paint and not just the last: a plain "dev" drawn for a moment before the mark
  // arrived would fail here.
  for (const QString& text : painted.texts) {
    EXPECT_TRUE(text.isEmpty() || text == marked) << text.toStdString();
  }
}

TEST_F(ChatViewControllerTest, StarAnswersFlipTheButtonOnlyForTheOpenConversation) {
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("g1"));
  // A refused star must leave the button as it was and tell the delegate nothing.
  Route("PUT", "/api/channels/g1/star", {{"body", {{"code", 500}}}});
  chat_->starButtonDidClick();
  ASSERT_TRUE(WaitFor([&] { return !RequestEvents().empty(); }));
  DrainEvents();
  EXPECT_FALSE(Outlet<BXKButton>("_starButton").isSelected());
  EXPECT_TRUE(list_.stars.empty());

  Route("PUT", "/api/channels/g1/star", {{"body", {{"code", 200}}}});
  chat_->starButtonDidClick();
  ASSERT_TRUE(WaitFor([&] { return list_.stars.size() == 1; }));
  EXPECT_EQ(list_.stars[0], QStringLiteral("1 1 g1"));
  EXPECT_TRUE(Outlet<BXKButton>("_starButton").isSelected());

  // The reply for d2 is held until d3 is open. The delegate still has to hear of d2, as the change
  // was made there, but the button now belongs to d3 and must not flip.
  Route("PUT", "/api/sessions/d2/star", {{"body", {{"code", 200}}}, {"hold", true}});
  chat_->resetData(BXCChannelTypeIM, QStringLiteral("d2"));
  chat_->starButtonDidClick();
  WaitHeld();
  chat_->resetData(BXCChannelTypeIM, QStringLiteral("d3"));
  Release("PUT", "/api/sessions/d2/star");
  ASSERT_TRUE(WaitFor([&] { return list_.stars.size() == 2; }));
  EXPECT_EQ(list_.stars[1], QStringLiteral("1 2 d2"));
  EXPECT_FALSE(Outlet<BXKButton>("_starButton").isSelected()) << "d3 is shown";
}

// A screen reader hears the star as a checkable button, checked while the
// conversation is starred: a press changes it only once the server agreed,
// and starring from the keyboard leaves the keyboard on the star.
TEST_F(ChatViewControllerTest, TheStarReadsCheckedWhileStarredAndKeepsTheKeyboard) {
  BXKButton& star = Outlet<BXKButton>("_starButton");
  // The same interface is kept through the test, so its state has to follow the button and not be
  // a copy from when it was asked for.
  QAccessibleInterface* const face = QAccessible::queryAccessibleInterface(&star);
  ASSERT_NE(face, nullptr);
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
  EXPECT_TRUE(face->state().checkable);
  EXPECT_TRUE(face->state().checked);
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("g1"));
  EXPECT_FALSE(face->state().checked);

  Route("PUT", "/api/channels/g1/star", {{"body", {{"code", 500}}}});
  star.setFocus(Qt::TabFocusReason);
  // Space presses the focused button as a keyboard user would. The check that it stays unchecked
  // runs after the refusal, so a button that toggled on the press and did not go back would fail.
  QTest::keyClick(&star, Qt::Key_Space);
  ASSERT_TRUE(WaitFor([&] { return !RequestEvents().empty(); }));
  DrainEvents();
  EXPECT_FALSE(face->state().checked) << "refused";

  Route("PUT", "/api/channels/g1/star", {{"body", {{"code", 200}}}});
  QTest::keyClick(&star, Qt::Key_Space);
  ASSERT_TRUE(WaitFor([&] { return list_.stars.size() == 1; }));
  EXPECT_TRUE(face->state().checked);
  // The list shows the starred conversation again, as the app's list does.
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("g1"));
  // Opening the same conversation again must not move the keyboard, which the next lines contrast
  // with a switch to another one.
  EXPECT_EQ(QApplication::focusWidget(), &star);
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
  EXPECT_EQ(QApplication::focusWidget(), &Outlet<BXKTextView>("_chatInputView"))
      << "another conversation starts in the input";
}

TEST_F(ChatViewControllerTest, LeavingAsksFirstAndCallsNeedBothPhones) {
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
  chat_->leaveButtonDidClick();
  EXPECT_EQ(app().alerts(), QStringList{QStringLiteral("Leave Channel")});
  EXPECT_TRUE(list_.left.empty()) << "cancelled";
  // Until here the question was answered with no, so nothing was left; now the same click has to
  // go through to the delegate.
  recorder().setConfirms(true);
  chat_->leaveButtonDidClick();
  EXPECT_EQ(list_.left, std::vector<QString>{QStringLiteral("c1")});

  // Lists the toasts' texts and adds "!" to those on a red background, so one comparison covers
  // both wording and colour.
  const auto toasts = [&] {
    QStringList texts;
    for (auto* toast : chat_->view()->findChildren<BXKToastView*>()) {
      texts.append(toast->messageText() + (toast->backgroundColor() == QColor(Qt::red) ? "!" : ""));
    }
    return texts;
  };
  // Ann has a number but the user has none yet, so the user's own phone is what stops this call.
  chat_->resetData(BXCChannelTypeIM, QStringLiteral("d2"));
  chat_->callButtonDidClick();
  EXPECT_EQ(
      app().alerts().last(),
      QStringLiteral("You haven't binding mobile phone, after binding can start free calls."));
  // Gives the user a number. Cy, in d3, has none, so the next call stops at the other side and
  // still shows no toast.
  director_->setMe(
      *BXCUser::createWithUserID("u1", "name-u1", "User u1", "", "", 1, 1, "777", "", ""));
  chat_->resetData(BXCChannelTypeIM, QStringLiteral("d3"));
  chat_->callButtonDidClick();
  EXPECT_EQ(app().alerts().last(), QStringLiteral("He or she not bound phone number."));
  EXPECT_TRUE(toasts().isEmpty());

  Route("POST", "/api/mobile/call", {{"body", {{"code", 500}}}});
  chat_->resetData(BXCChannelTypeIM, QStringLiteral("d2"));
  chat_->callButtonDidClick();
  // The toast is there as soon as the click returns, before the server's answer; the failure then
  // comes as a second, red one.
  EXPECT_EQ(toasts(), QStringList{QStringLiteral("Calling...")});
  ASSERT_TRUE(WaitFor([&] { return toasts().contains(QStringLiteral("Call failed...!")); }));
  const std::vector<Json> requests = RequestEvents();
  EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const Json& request) {
    return json::Text(request, "method") == "POST" &&
           json::Text(request, "target").rfind("/api/mobile/call", 0) == 0;
  }));
}

TEST_F(ChatViewControllerTest, OnePanelAtATimeKeepsToTheRightEdge) {
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
  chat_->membersButtonDidClick();
  ASSERT_EQ(Panels().size(), 1U);
  // The view is 700 wide and this panel 330, so it starts at 370 and takes the full height.
  EXPECT_EQ(Panels()[0]->geometry(), QRect(700 - 330, 0, 330, 560));
  auto* const members = dynamic_cast<ChannelMembersViewController*>(
      chat_->childNavigationController()->topViewController());
  ASSERT_NE(members, nullptr);
  EXPECT_EQ(members->channelID, QStringLiteral("c1"));

  // The files box replaces the members panel. The wait allows for the first panel being taken away
  // a little later than the second one appears.
  chat_->boxButtonDidClick();
  ASSERT_TRUE(WaitFor([&] { return Panels().size() == 1; }));
  EXPECT_EQ(Panels()[0]->geometry(), QRect(700 - 300, 0, 300, 560));
  // The panel keeps its width of 300 and moves with the right edge, from 400 to 500, while its
  // height follows the view.
  chat_->view()->resize(800, 600);
  EXPECT_EQ(Panels()[0]->geometry(), QRect(800 - 300, 0, 300, 600));
  auto* const box =
      dynamic_cast<BoxViewController*>(chat_->childNavigationController()->topViewController());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->channelType, BXCChannelTypeChannel);
  EXPECT_EQ(box->channelID, QStringLiteral("c1"));
  // Popping the panel's only screen closes the panel itself, so the change of channel that follows
  // finds nothing to close and must cope with that.
  box->navigationController()->popViewControllerAnimated(false);
  EXPECT_TRUE(Panels().empty());
  chat_->shouldChangeChannel(BXCChannelTypeChannel, QStringLiteral("c2"));
  EXPECT_TRUE(Panels().empty()) << "closing a panel that closed itself";
  EXPECT_TRUE(WaitFor([&] { return chat_->childNavigationController() == nullptr; }))
      << "a closed panel goes with its screens";

  auto file = Save("c1", "f1", At(14, 9, 0), 6);
  file->setEntityJSON(R"({"_id": "e1", "name": "plan.pdf"})");
  BXCChatManager::sharedManager()->saveMessageToCache(*file);
  Save("c1", "t1", At(14, 9, 1));
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
  ASSERT_EQ(Kinds(), "HMM");
  // Row 2 is the plain text message. Selecting it opens nothing, and the selection is dropped at
  // once, which lets the same row be clicked again later.
  Table().selectRow(2);
  EXPECT_EQ(Table().selectedRow(), -1);
  EXPECT_TRUE(Panels().empty());
  // Row 1 is the file message: the same step now opens a panel with the file's detail, and the row
  // is still not left selected.
  Table().selectRow(1);
  EXPECT_EQ(Table().selectedRow(), -1);
  ASSERT_EQ(Panels().size(), 1U);
  auto* const detail = dynamic_cast<FileDetailViewController*>(
      chat_->childNavigationController()->topViewController());
  ASSERT_NE(detail, nullptr);
  ASSERT_NE(detail->entity(), nullptr);
  EXPECT_EQ(detail->entity()->name(), "plan.pdf");
  chat_->shouldChangeChannel(BXCChannelTypeChannel, QStringLiteral("c2"));
  EXPECT_TRUE(WaitFor([&] { return Panels().empty(); }));
}

// Each row is the kind the object API decides for its message, and a row
// opens a file's detail exactly when it shows a file.
TEST_F(ChatViewControllerTest, EachRowShowsTheKindDecidedForItsMessage) {
  const std::string pdf = R"({"_id": "e1", "name": "plan.pdf", "type": 6})";
  // One message for each case: its content type and entity together decide the kind. The same pdf
  // is a file under type 6 but unsupported under 33 and 14, and type 6 without an entity is
  // unsupported too, so neither value is enough by itself.
  const struct {
    const char* id;
    uint64_t contentType;
    std::string entity;
    BXCMessageRowKind kind;
    bool opensFile;
  } cases[] = {
      {"text", 1, "null", BXCMessageRowKindText, false},
      {"activity", 3, "null", BXCMessageRowKindActivity, false},
      {"voice", 33, R"({"_id": "v1", "addition": {"duration": 3}})", BXCMessageRowKindVoice, false},
      {"voice of a pdf", 33, pdf, BXCMessageRowKindUnsupported, false},
      {"voice by a path", 33, R"({"_id": "a/v1"})", BXCMessageRowKindUnsupported, false},
      {"file", 6, pdf, BXCMessageRowKindFile, true},
      {"file without a file", 6, "null", BXCMessageRowKindUnsupported, false},
      {"shown like a document", 31, pdf, BXCMessageRowKindDocument, true},
      {"comment", 22, pdf, BXCMessageRowKindComment, true},
      {"an entity no row draws", 14, pdf, BXCMessageRowKindUnsupported, false},
      {"a number added later", 40, "null", BXCMessageRowKindUnsupported, false},
  };
  // Each message gets the next minute, which makes the row order the order of the table, shifted
  // by one for the day header.
  int minute = 0;
  for (const auto& c : cases) {
    auto message = Save("c1", c.id, At(14, 9, minute++), c.contentType);
    message->setEntityJSON(c.entity);
    BXCChatManager::sharedManager()->saveMessageToCache(*message);
  }
  // A message whose sender kind is 0 is cached after the others but must get no row, so it is
  // missing from the count below.
  auto unknownSender = Save("c1", "no sender kind", At(14, 9, minute++));
  unknownSender->setFromType(static_cast<BXCMessageFromType>(0));
  BXCChatManager::sharedManager()->saveMessageToCache(*unknownSender);

  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
  const auto& rows = chat_->chatDatas();
  // 11 cases and one header make 12 rows; a thirteenth would be the message without a sender kind.
  ASSERT_EQ(rows.size(), std::size(cases) + 1) << "one header; no row for no sender kind";
  EXPECT_EQ(rows[0]->rowKind(), BXCMessageRowKindDayHeader);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.id);
    const auto& row = rows[i + 1];
    ASSERT_NE(row->message(), nullptr);
    EXPECT_EQ(row->message()->messageID(), c.id);
    EXPECT_EQ(row->rowKind(), c.kind);
    EXPECT_EQ(row->rowKind(), row->message()->rowKind());
    // Selecting the row is what a click does. The panel must open for just the kinds that show a
    // file.
    Table().selectRow(static_cast<int>(i + 1));
    EXPECT_EQ(Table().selectedRow(), -1);
    EXPECT_EQ(Panels().size(), c.opensFile ? 1U : 0U);
    // Closes the panel a case may have opened, so that the next case counts its own and not this
    // one's.
    chat_->shouldChangeChannel(BXCChannelTypeChannel, QStringLiteral("c1"));
    ASSERT_TRUE(WaitFor([&] { return Panels().empty(); }));
  }
}

// With a side panel open (the members, the files box, a file's detail), Tab
// goes round the pane without stopping on a control the panel hides, which
// assistive technology reads as not focusable; Escape gives the keyboard
// back to the opener and the hidden controls take Tab again.
TEST_F(ChatViewControllerTest, WhatASidePanelHidesTakesNoKeyboardUntilItCloses) {
  auto file = Save("c1", "f1", At(14, 9, 0), 6);
  file->setEntityJSON(R"({"_id": "e1", "name": "plan.pdf"})");
  BXCChatManager::sharedManager()->saveMessageToCache(*file);
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
  QWidget& window = *chat_->view()->window();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // Tab from the keyboard's place round the window: the controls it stops on.
  const auto tabRound = [&window] {
    std::vector<QWidget*> stops;
    // The walk ends when the keyboard is back where it began, so the starting control is not among
    // the stops. 60 presses bound it, in case Tab gets caught in a ring that leaves the start out.
    QWidget* const start = QApplication::focusWidget();
    for (int tab = 0; tab < 60; ++tab) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QWidget* const focus = QApplication::focusWidget();
      if (!focus || focus == start) break;
      stops.push_back(focus);
    }
    EXPECT_EQ(QApplication::focusWidget(), start) << "Tab came round";
    (void)window;
    return stops;
  };
  // Asks the accessibility interface, because what a screen reader is told may differ from what
  // Tab does. A control that is not found counts as not reachable.
  const auto reachable = [&window](const QString& name) {
    const QWidget* const control = window.findChild<QWidget*>(name);
    QAccessibleInterface* const face =
        control ? QAccessible::queryAccessibleInterface(const_cast<QWidget*>(control)) : nullptr;
    return face && face->state().focusable;
  };
  // Controls of the pane that lie under each of the three panels tried below; a new layout that
  // moves one out from under a panel would break these checks.
  const QStringList hidden = {QStringLiteral("_settingButton"), QStringLiteral("_leaveButton"),
                              QStringLiteral("_emojiButton"), QStringLiteral("_screenShotButton")};
  const std::pair<const char*, std::function<void()>> panels[] = {
      {"_membersButton", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }},
      {"_boxButton", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }},
      {"_boxButton",
       [&] {
         // The box is opened first and the file's row then replaces it with the detail. The
         // keyboard was on the box button all along, so that is where Escape has to return it.
         chat_->boxButtonDidClick();
         Table().selectRow(1);
       }},
  };
  for (const auto& [opener, open] : panels) {
    SCOPED_TRACE(opener);
    auto* const button = window.findChild<QPushButton*>(QString::fromLatin1(opener));
    button->setFocus(Qt::TabFocusReason);
    open();
    ASSERT_EQ(Panels().size(), 1U);
    QWidget& panel = *Panels()[0];
    for (const QString& name : hidden) {
      EXPECT_FALSE(reachable(name)) << name.toStdString() << " under the panel is focusable";
    }
    // A point over the panel is the panel's to assistive technology, not
    // the control's under it.
    for (const QString& name : hidden) {
      QWidget* const control = window.findChild<QWidget*>(name);
      const QPoint at = control->mapToGlobal(control->rect().center());
      // Walks down from the window to the innermost element at that point, as a screen reader's
      // hit test would, and stops where no child is found.
      QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&window);
      while (QAccessibleInterface* const child = face->childAt(at.x(), at.y())) face = child;
      QWidget* const hit = qobject_cast<QWidget*>(face->object());
      EXPECT_TRUE(hit == &panel || panel.isAncestorOf(hit))
          << name.toStdString() << ": the hit test answers "
          << (hit ? hit->objectName() : QString()).toStdString();
    }
    // The round has to begin inside the panel, since its starting control is left out of the stops
    // and is the place the walk must come back to.
    if (!panel.isAncestorOf(QApplication::focusWidget())) {
      bxk::firstTabControl(panel)->setFocus(Qt::TabFocusReason);
    }
    const std::vector<QWidget*> stops = tabRound();
    EXPECT_GT(stops.size(), 2U);
    for (QWidget* const stop : stops) {
      EXPECT_FALSE(CoveredControls::covers(panel, *stop))
          << stop->objectName().toStdString() << " is under the panel";
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return Panels().empty(); }));
    EXPECT_EQ(QApplication::focusWidget(), button) << "the keyboard is back on the opener";
    // With the panel closed the same round must stop on the hidden controls again, which shows
    // that their focus was given back and not merely reported.
    QStringList reached;
    for (QWidget* const stop : tabRound()) reached.append(stop->objectName());
    for (const QString& name : hidden) {
      EXPECT_TRUE(reachable(name) && reached.contains(name)) << name.toStdString() << " is back";
    }
  }
}

// Tab walks the links of the message the list's keyboard is on before it
// leaves the list, Shift+Tab back to the message; Return opens the link it
// is on as a click does, asking first where the text names another host.
TEST_F(ChatViewControllerTest, TheKeyboardReachesAndOpensAMessagesLinks) {
  Save("c1", "t0", At(14, 9, 0), 1, 0, "no links here");
  // A link is written as [address|text]. The first one's text is plain words, while the second's
  // looks like an address on another host than the one it leads to.
  Save("c1", "t1", At(14, 9, 1), 1, 0,
       "read [https://a.test/guide|the guide] or [https://evil.test/x|https://a.test/safe]");
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
  QWidget& window = *chat_->view()->window();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  BXKTableView& table = Table();
  table.setFocus(Qt::TabFocusReason);
  // Row 0 is the header, row 1 the message without links and row 2 this one.
  ASSERT_EQ(table.currentRow(), 2) << "the keyboard comes in on the newest message";
  BXKTableRowView* const row = table.rowViewAtRow(2, false);
  ASSERT_NE(row, nullptr);
  // The message's text, below the label of its sender and time.
  BXKAttributedLabel* label = nullptr;
  for (BXKAttributedLabel* const each : row->findChildren<BXKAttributedLabel*>()) {
    if (each->stringValue().startsWith(QStringLiteral("read"))) label = each;
  }
  ASSERT_NE(label, nullptr);
  QAccessibleInterface* const face = QAccessible::queryAccessibleInterface(label);
  // Each link is an accessible child of the label, in the order of the text.
  ASSERT_EQ(face->childCount(), 2);

  // A key to press and the link the keyboard should be on after it, counted from 0.
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int link;  // -1 on the message itself
  };
  for (const Step& step :
       {Step{Qt::Key_Tab, {}, 0}, Step{Qt::Key_Tab, {}, 1},
        Step{Qt::Key_Backtab, Qt::ShiftModifier, 0}, Step{Qt::Key_Backtab, Qt::ShiftModifier, -1},
        Step{Qt::Key_Right, {}, 0}, Step{Qt::Key_Right, {}, 1}, Step{Qt::Key_Right, {}, 1},
        Step{Qt::Key_Left, {}, 0}}) {
    // The keys build on each other: Tab goes to link 0 and then 1, two Shift+Tabs go back to 0 and
    // to the message, Right goes to 0, to 1 and stays at 1, and Left ends on 0. The Return further
    // down relies on that last place.
    QTest::keyClick(&table, step.key, step.modifiers);
    EXPECT_TRUE(table.hasFocus());
    EXPECT_EQ(label->keyboardLink(), step.link) << "after key " << step.key;
    // Both links stay focusable, and just the one the keyboard is on reads as focused; on the
    // message itself neither does.
    for (int link = 0; link < 2; ++link) {
      const QAccessible::State state = face->child(link)->state();
      EXPECT_TRUE(state.focusable);
      EXPECT_EQ(bool(state.focused), link == step.link) << "link " << link;
    }
  }

  {
    // Takes the addresses that would otherwise be opened outside the test, for as long as this
    // block lasts.
    const UrlSink sink;
    QTest::keyClick(&table, Qt::Key_Return);
    EXPECT_EQ(sink.opened, (std::vector<QUrl>{QUrl(QStringLiteral("https://a.test/guide"))}));
    EXPECT_EQ(table.selectedRow(), -1) << "Return on a link leaves the row as it is";
  }
  {
    const UrlSink sink;
    QStringList asked;
    // The question is a window of its own, which takes the keyboard.
    const auto previous = AlertPresenter::setChooser([&asked](const QString& question) {
      asked.append(question);
      QDialog box;
      box.show();
      box.activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
      return false;
    });
    // Tab goes from the first link to the second, the one whose text and address disagree.
    QTest::keyClick(&table, Qt::Key_Tab);
    QTest::keyClick(&table, Qt::Key_Enter, Qt::KeypadModifier);
    AlertPresenter::setChooser(previous);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("evil.test")));
    EXPECT_TRUE(sink.opened.empty()) << "cancelled";
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(table.hasFocus());
    EXPECT_EQ(label->keyboardLink(), 1) << "the keyboard came back to the message, not the link";
  }

  // Another message, or Tab past the last link, leaves the links.
  QTest::keyClick(&table, Qt::Key_Up);
  // Up went to the message above, so this label gives up its link.
  EXPECT_EQ(label->keyboardLink(), -1);
  // Back on the message, the first two Tabs go to its links and the third has no further link to
  // go to, so it leaves the table.
  QTest::keyClick(&table, Qt::Key_Down);
  QTest::keyClick(&table, Qt::Key_Tab);
  QTest::keyClick(&table, Qt::Key_Tab);
  QTest::keyClick(&table, Qt::Key_Tab);
  EXPECT_FALSE(table.hasFocus()) << "Tab went on past the last link";
  EXPECT_EQ(label->keyboardLink(), -1);
}

// A screen reader hears the name of each conversation that opens, and
// nothing when the same one is shown again.
TEST_F(ChatViewControllerTest, OpeningAConversationSaysItsName) {
  const auto& name = Outlet<QLabel>("_channelNameLabel");
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
  BXKAnnouncementView& announcement = *chat_->conversationAnnouncement();
  EXPECT_TRUE(announcement.lastAnnouncement().contains(QStringLiteral("dev")));
  EXPECT_EQ(announcement.lastAnnouncement(), name.text());
  // The count is kept, because the last text alone could not show that the same name was said
  // twice.
  const int told = announcement.announcements();
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
  EXPECT_EQ(announcement.announcements(), told);
  chat_->resetData(BXCChannelTypeIM, QStringLiteral("d2"));
  EXPECT_EQ(announcement.announcements(), told + 1);
  EXPECT_TRUE(announcement.lastAnnouncement().contains(QStringLiteral("Ann")));
  EXPECT_EQ(announcement.lastAnnouncement(), name.text());
}

TEST_F(ChatViewControllerTest, APopoverWithoutARectangleOpensAtTheRememberedAnchor) {
  // The popover call below passes an empty rectangle and another edge, so both the place and the
  // side it opens on have to come from this remembered anchor.
  const QRect anchor(300, 300, 40, 20);
  chat_->setPopoverAnchor(anchor, static_cast<int>(PopoverController::Edge::MaxY));
  auto scene = std::make_unique<ViewController>();
  scene->view()->resize(80, 40);
  chat_->presentViewControllerAsPopover(std::move(scene), QRect(), *chat_->view(),
                                        static_cast<int>(PopoverController::Edge::MinY));
  auto* const popover = chat_->view()->findChild<PopoverController*>();
  ASSERT_NE(popover, nullptr);
  const QRect shown = popover->window()->geometry();
  const QPoint top = chat_->view()->mapToGlobal(anchor.topLeft());
  // QRect::bottom() is the last line inside the rectangle, so one more is the first line below it,
  // which should be the anchor's top.
  EXPECT_EQ(shown.bottom() + 1, top.y()) << "edge 3 opens above";
  // Centres are whole pixels and may round either way, hence the tolerance of 1.
  EXPECT_NEAR(shown.center().x(), chat_->view()->mapToGlobal(anchor.center()).x(), 1);
  popover->close();
}

TEST_F(ChatViewControllerTest, TheScreenShotButtonStartsOneCapture) {
  CaptureDriver capture;
  capture.install();
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
  QPushButton& button = Outlet<QPushButton>("_screenShotButton");
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_TRUE(SnipManager::sharedManager()->isWorking());
  ASSERT_EQ(capture.panelCount(), 2);
  // The address is compared after the second click: a new capture with two panels of its own would
  // pass the count but have another controller.
  const SnipWindowController* const first = &capture.controller(0);
  EXPECT_TRUE(capture.panel(0).isVisible());
  // Again while the panels are up: the same capture goes on.
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(capture.panelCount(), 2);
  EXPECT_EQ(&capture.controller(0), first);
  EXPECT_TRUE(capture.captureEnds().empty());
}

TEST_F(ChatViewControllerTest, AGoneControllerHearsNothing) {
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
  // c1 is starred in the cache, so the click asks to unstar it. The reply is held until the
  // controller is gone.
  Route("PUT", "/api/channels/c1/unstar", {{"body", {{"code", 200}}}, {"hold", true}});
  chat_->starButtonDidClick();
  WaitHeld();
  // From here a reply and a live message are both due for a controller that no longer exists;
  // neither may reach it or its delegate.
  chat_.reset();
  Inject("c1", "late", At(14, 9, 0));
  Release("PUT", "/api/channels/c1/unstar");
  DrainEvents();
  // The message is stored without a chat view to take it. Seeing it in the cache shows that the
  // stanza was handled after the controller went, so the quiet below is not just a matter of being
  // early.
  ASSERT_TRUE(WaitFor([&] {
    return BXCChatManager::sharedManager()
               ->fetchMessageFromCacheByChannelID("c1", 0, 3e9, 5, nullptr, nullptr)
               .size() == 1;
  }));
  DrainEvents();
  EXPECT_TRUE(list_.stars.empty());
}

}  // namespace
}  // namespace brixo::test
