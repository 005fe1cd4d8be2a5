/*
 * Types into the chat view's input as a user would, then checks the input's text, the cached
 * draft, the stanza the test service receives and the rows the pane shows. The fixture signs in,
 * fills the caches, shows a ChatViewController and focuses its input before each test. Sends and
 * echoes arrive through the event loop, so the tests poll with WaitFor or WaitEvent instead of
 * reading results at once. Tests about a send still under way must set the service's echo mode
 * before they press Return.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/chat/BXKChatData.h"
#include "app/chat/ChatRows.h"
#include "app/chat/ChatViewController.h"
#include "app/chat/SelectContactsViewController.h"
#include "app/kit/Views/BXKTextView.h"
#include "cocoa/Chat/BXCChatManager.h"
#include "cocoa/Chat/BXCDraft.h"
#include "cocoa/Chat/BXCMessage.h"
#include "tests/app/support/app_session_fixture.h"

namespace brixo::test {
namespace {

// The chat view of channel "composer" with Ann (m2), Anna (m3) and the user.
class ChatViewComposerTest : public AppSessionTest {
 protected:
  void SetUp() override {
    AppSessionTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it is looked up here
    // before anything below relies on the session.
    if (HasFatalFailure()) return;
    ASSERT_NE(SignIn(), nullptr);
    // The picker tests rest on this data: "composer" has two other members whose status is 1,
    // "quiet" has one whose status is 0, and m5's name holds a right-to-left override between its
    // two words. The user is u1. Changing a status or a member list changes how many users the
    // picker is expected to list.
    FillCaches(
        {{"users",
          {{{"uid", "m2"}, {"name", "ann"}, {"display_name", "Ann"}, {"status", 1}},
           {{"uid", "m3"}, {"name", "anna"}, {"display_name", "Anna"}, {"status", 1}},
           {{"uid", "m4"}, {"name", "andy"}, {"display_name", "Andy"}, {"status", 0}},
           {{"uid", "m5"}, {"name", "dave"}, {"display_name", "Dave \u202EDiaz"}, {"status", 1}}}},
         {"channels",
          {{{"_id", "composer"},
            {"name", "composer"},
            {"members", {{{"uid", "m2"}}, {{"uid", "m3"}}, {{"uid", "u1"}}}}},
           {{"_id", "quiet"}, {"name", "quiet"}, {"members", {{{"uid", "m4"}}, {{"uid", "u1"}}}}},
           {{"_id", "c1"}, {"name", "general"}},
           {{"_id", "c2"}, {"name", "random"}},
           {{"_id", "rtl"}, {"name", "rtl"}, {"members", {{{"uid", "m5"}}, {{"uid", "u1"}}}}}}}});
    chat_ = std::make_unique<ChatViewController>();
    chat_->view()->resize(700, 560);
    chat_->view()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(chat_->view()));
    chat_->resetData(BXCChannelTypeChannel, QStringLiteral("composer"));
    // The input is found by its object name, so renaming it in the view fails the check below
    // rather than the typing in each test.
    input_ = chat_->view()->findChild<BXKTextView*>(QStringLiteral("_chatInputView"));
    ASSERT_NE(input_, nullptr);
    input_->setFocus();
  }

  void TearDown() override {
    // The controller goes before the base fixture's own teardown runs. From here on input_
    // dangles, since the view that held it is gone.
    chat_.reset();
    AppSessionTest::TearDown();
  }

  static QString Draft() {
    const auto draft = BXCChatManager::sharedManager()->fetchDraftFromCacheByChannelID("composer");
    return draft ? QString::fromStdString(draft->text()) : QStringLiteral("<none>");
  }

  std::unique_ptr<ChatViewController> chat_;
  BXKTextView* input_ = nullptr;
};

TEST_F(ChatViewComposerTest, AtOpensThePickerWhoseKeysAndPickCompleteTheMention) {
  // Nothing has been typed, so there is no picker to move in and the command is reported as not
  // handled.
  EXPECT_FALSE(chat_->doCommandBySelector(*input_, QStringLiteral("moveUp:")));
  QTest::keyClicks(input_, "hi @");
  ASSERT_NE(chat_->contactsViewController(), nullptr);
  // Ann and Anna; the third member of the channel, u1, is the user and is not offered.
  EXPECT_EQ(chat_->contactsViewController()->users().size(), 2u);
  QTest::keyClicks(input_, "anna");
  ASSERT_NE(chat_->contactsViewController(), nullptr);
  EXPECT_EQ(chat_->contactsViewController()->users().size(), 1u);
  QTest::keyClick(input_, Qt::Key_Backspace);  // "@ann": both again, Ann first
  // Down goes to Anna and Up back to Ann, so Return picks Ann. If Up went to the input instead of
  // the picker, the mention would name Anna.
  QTest::keyClick(input_, Qt::Key_Down);
  QTest::keyClick(input_, Qt::Key_Up);
  QTest::keyClick(input_, Qt::Key_Return);
  // The typed "@ann" is replaced, not added to. U+2068 and U+2069 are the Unicode marks that open
  // and close an isolate, which keeps the name's direction from spilling into the text around it.
  EXPECT_EQ(input_->toPlainText(), QStringLiteral("hi @\u2068Ann\u2069 : "));
  EXPECT_EQ(Draft(), QStringLiteral("hi @\u2068Ann\u2069 : "));
  // The input shows the name while this map holds the token to send for it. The key includes the
  // isolate marks, so the lookup must use the exact text that went into the input.
  EXPECT_EQ(chat_->postFormatDict().tokenFor(QStringLiteral("@\u2068Ann\u2069")),
            QStringLiteral("[@m2|Ann]"));
  // The picker need not be gone when the key press returns, hence the wait.
  EXPECT_TRUE(WaitFor([&] { return chat_->contactsViewController() == nullptr; }));

  QTest::keyClicks(input_, "x @anx");
  EXPECT_EQ(chat_->contactsViewController(), nullptr) << "nobody matches";
}

// With no other active member the picker lists nobody and shows nothing:
// the keys stay the input's, and Enter sends.
TEST_F(ChatViewComposerTest, APickerListingNobodyLeavesTheKeysToTheInput) {
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("quiet"));
  QTest::keyClicks(input_, "hi @");
  ASSERT_NE(chat_->contactsViewController(), nullptr);
  // The picker exists but is empty: m4 has status 0 and the other member is the user. An empty
  // picker must not swallow the Return that follows.
  EXPECT_TRUE(chat_->contactsViewController()->users().empty());
  QTest::keyClick(input_, Qt::Key_Return);
  const std::optional<Json> sent = service().WaitEvent(IsStanza("message"));
  ASSERT_TRUE(sent.has_value());
  EXPECT_NE(json::Text(*sent, "xml").find("<body>hi @</body>"), std::string::npos)
      << json::Text(*sent, "xml");
  EXPECT_EQ(input_->toPlainText(), QString());
}

TEST_F(ChatViewComposerTest, EnterSendsTheMentionTokensAndShortCodesAndEmptiesTheInput) {
  // Two spaces and Return leave the input empty, and the draft becomes an empty text rather than
  // staying two spaces or going missing.
  QTest::keyClicks(input_, "  ");
  QTest::keyClick(input_, Qt::Key_Return);
  EXPECT_EQ(input_->toPlainText(), QString());
  EXPECT_EQ(Draft(), QString());

  QTest::keyClicks(input_, "hi @an");
  // Hands the pick to the controller directly, without a key press. "@an" matches both Ann and
  // Anna, and the first is Ann.
  chat_->didSelecteContacts(*chat_->contactsViewController(),
                            chat_->contactsViewController()->users().front());
  // The emoji goes in as text because keyClicks turns each QChar into one key, and this character
  // takes two of them in UTF-16.
  input_->insertText(QStringLiteral("thanks 😄"));
  QTest::keyClick(input_, Qt::Key_Return);
  const std::optional<Json> sent = service().WaitEvent(IsStanza("message"));
  ASSERT_TRUE(sent.has_value());
  // Both replacements show up in one body: the mention becomes its token and the emoji its short
  // code, while the " : " put in after the mention is sent as it stands.
  EXPECT_NE(json::Text(*sent, "xml").find("hi [@m2|Ann] : thanks :smile:"), std::string::npos)
      << json::Text(*sent, "xml");
  EXPECT_EQ(input_->toPlainText(), QString());
  EXPECT_EQ(Draft(), QString());
  EXPECT_TRUE(chat_->postFormatDict().isEmpty());
}

// A right-to-left override in a picked name would reverse everything typed
// after the mention: the name goes in escaped and isolated, and its row
// reads in the order it was typed.
TEST_F(ChatViewComposerTest, APickedMentionLeavesTheTextTypedAfterItInOrder) {
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("rtl"));
  // "@da" matches m5 alone, whose cached name carries the override.
  QTest::keyClicks(input_, "hi @da");
  ASSERT_NE(chat_->contactsViewController(), nullptr);
  ASSERT_EQ(chat_->contactsViewController()->users().size(), 1u);
  QTest::keyClick(input_, Qt::Key_Return);
  QTest::keyClicks(input_, "check this");
  const QString mention = QStringLiteral("@\u2068Dave [U+202E]Diaz\u2069");
  EXPECT_EQ(input_->toPlainText(),
            QStringLiteral("hi ") + mention + QStringLiteral(" : check this"));
  QTest::keyClick(input_, Qt::Key_Return);

  const std::optional<Json> sent = service().WaitEvent(IsStanza("message"));
  ASSERT_TRUE(sent.has_value());
  // The stanza keeps the name as cached, override included; the escape and the isolate marks
  // belong to the input and the row alone.
  EXPECT_NE(json::Text(*sent, "xml")
                .find("<body>hi [@m5|Dave \u202E"
                      "Diaz] : check this</body>"),
            std::string::npos)
      << json::Text(*sent, "xml");
  // The row may exist before its label has text, so the wait covers both.
  ASSERT_TRUE(WaitFor([&] {
    const auto& rows = chat_->chatDatas();
    return !rows.empty() && rows.back()->label() && !rows.back()->label()->stringValue().isEmpty();
  }));
  const QString row = chat_->chatDatas().back()->label()->stringValue();
  EXPECT_EQ(row, QStringLiteral("hi ") + mention + QStringLiteral(" : check this"));
  EXPECT_FALSE(row.contains(QChar(0x202E))) << "the override is drawn as its escape";
}

// The service refuses sends to this channel: the send's row shows at once and
// turns failed in place, with nothing read from the cache for it.
TEST_F(ChatViewComposerTest, AFailedSendUpdatesItsOneRowWithoutAReload) {
  // Taken before the send and compared at the end: an equal count shows that the row was added and
  // turned failed without a read of the cache.
  const int loads = chat_->rows().cacheLoads();
  QTest::keyClicks(input_, "hello");
  QTest::keyClick(input_, Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] {
    const auto& rows = chat_->chatDatas();
    return !rows.empty() && rows.back()->status() == BXCChatRowStatusFailed;
  }));
  ASSERT_EQ(chat_->chatDatas().size(), 2u) << "the day's header and the message";
  EXPECT_TRUE(chat_->chatDatas().front()->isSectionHeader());
  EXPECT_EQ(chat_->chatDatas().back()->message()->text(), "hello");
  EXPECT_EQ(chat_->messages().size(), 1u);
  EXPECT_EQ(chat_->rows().cacheLoads(), loads);
}

// The value of attribute `name` of the stanza text `xml`.
std::string StanzaAttribute(const std::string& xml, const std::string& name) {
  // The leading space keeps a search for "id" from matching inside "client_id".
  const std::string key = " " + name + "=";
  const size_t at = xml.find(key);
  if (at == std::string::npos) return "";
  // The index points past the opening quote, and the character before it is then used as the
  // closing quote, so single and double quotes both work. For " id='b1'" the key has 4 characters,
  // the quote is at 4, the value starts at 5 and ends at 7, giving "b1". A missing attribute gives
  // an empty string, as an empty one does.
  const size_t start = at + key.size() + 1;
  return xml.substr(start, xml.find(xml[start - 1], start) - start);
}

// While the service holds the echo of the user's message in c1, messages
// carrying the same client message id arrive: only the echo itself may take
// the sent row's place; every other one is a message of its own.
TEST_F(ChatViewComposerTest, OnlyTheSendsOwnEchoTakesItsRow) {
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
  // The hold has to be in place before Return, or the echo could take the sent row's place before
  // the other messages arrive.
  service().Command({{"op", "set"}, {"echo", "hold"}});
  QTest::keyClicks(input_, "mine");
  QTest::keyClick(input_, Qt::Key_Return);
  const std::optional<Json> sent = service().WaitEvent(IsStanza("message"));
  ASSERT_TRUE(sent.has_value());
  const std::string xml = json::Text(*sent, "xml");
  const std::string clientMessageID = StanzaAttribute(xml, "client_message_id");
  const std::string device = StanzaAttribute(xml, "client_id");
  ASSERT_FALSE(clientMessageID.empty()) << xml;

  struct Arrival {
    const char* name;
    std::string id;
    std::string channel;
    std::string sender;
    std::string clientID;
    bool inThisPane;
  };
  // The arrivals share the client message id with the send, and each departs from it elsewhere:
  // another sender and client id, another client id alone, or another conversation alone. Matching
  // on the message id without the rest would let one of them take the row.
  const std::vector<Arrival> arrivals = {
      {"another member, same id", "b1", "c1", "u2", "theirs", true},
      {"the user on another device", "d1", "c1", "u1", "elsewhere", true},
      {"the user's copy in another conversation", "e1", "c2", "u1", device, false},
  };
  for (const Arrival& arrival : arrivals) {
    SCOPED_TRACE(arrival.name);
    const std::string stanza =
        "<message type='groupchat' id='" + arrival.id + "' from='" + arrival.channel + "@channel." +
        service().domain() + "/" + arrival.sender + "' to='u1@" + service().domain() +
        "' client_message_id='" + clientMessageID + "' client_id='" + arrival.clientID +
        "'><body>same id</body><bx_tt>1</bx_tt><bx_type>1</bx_type><bx_ft>1</bx_ft>"
        "<tstamp>1700000000.000</tstamp></message>";
    ASSERT_GE(
        json::Int32(service().Command({{"op", "send"}, {"to", "u1"}, {"xml", stanza}}), "count"),
        1);
  }
  // Day headers are left out, so the size counts message rows.
  const auto shownIds = [this] {
    std::vector<std::string> ids;
    for (const auto& row : chat_->chatDatas()) {
      if (!row->isSectionHeader()) ids.push_back(row->message()->messageID());
    }
    return ids;
  };
  // The arrivals are older than the send: they go before it, as a reload
  // shows them.
  ASSERT_TRUE(WaitFor([&] { return shownIds().size() == 3; }));
  // Until its echo comes the send goes by "local_" and its client message id. "e1" is absent
  // because it belongs to c2.
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"b1", "d1", "local_" + clientMessageID}))
      << "the send still waits for its echo";

  service().Command({{"op", "release_held"}});
  // Still three rows, the last now under an id that starts with "srv": the echo replaced the local
  // row instead of adding a fourth.
  ASSERT_TRUE(
      WaitFor([&] { return shownIds().size() == 3 && shownIds().back().rfind("srv", 0) == 0; }));
  const std::vector<std::string> ids = shownIds();
  EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.end() - 1),
            (std::vector<std::string>{"b1", "d1"}));
  EXPECT_EQ(chat_->messages().back()->text(), "mine");
  // Being shown and being stored are separate: each arrival must be in its own conversation's
  // cache exactly once, "e1" included, though no row shows it here.
  for (const Arrival& arrival : arrivals) {
    SCOPED_TRACE(arrival.name);
    const auto cached = BXCChatManager::sharedManager()->fetchMessageFromCacheByChannelID(
        arrival.channel, 0, 2446709482.0, 50, nullptr, nullptr);
    EXPECT_EQ(
        std::count_if(cached.begin(), cached.end(),
                      [&](const auto& message) { return message->messageID() == arrival.id; }),
        1);
  }
}

// The list selects the open conversation again when its refresh lands, and a
// switch away and back reads the pane again too: both make the rows from the
// cache's copy of a send still under way, whose end must still reach its row.
TEST_F(ChatViewComposerTest, ASendEndsOnItsRowAfterThePaneIsReadAgain) {
  // The name is also the text that is sent, which is how a case finds its own row among those the
  // earlier cases left in c1.
  struct Reading {
    const char* name;
    const char* switchedTo;
    bool echoed;
  };
  // The case that cuts the connection stays last, since the ones before it need the connection.
  const std::vector<Reading> readings = {
      {"read again in place, then echoed", "c1", true},
      {"switched away and back, then echoed", "c2", true},
      {"read again in place, then the connection lost", "c1", false},
  };
  for (const Reading& reading : readings) {
    SCOPED_TRACE(reading.name);
    // Sent within a second of the last case's echo, it may sort before it.
    const auto sendRow = [&]() -> std::shared_ptr<BXKChatData> {
      for (const auto& row : chat_->chatDatas()) {
        if (row->message() && row->message()->text() == reading.name) return row;
      }
      return nullptr;
    };
    chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
    // With "drop_all" no echo comes, so the lost connection is what ends that send.
    service().Command({{"op", "set"}, {"echo", reading.echoed ? "hold" : "drop_all"}});
    QTest::keyClicks(input_, reading.name);
    QTest::keyClick(input_, Qt::Key_Return);
    ASSERT_TRUE(service().WaitEvent(IsStanza("message")).has_value());
    ASSERT_TRUE(WaitFor([&] { return sendRow() != nullptr; }));

    const int loads = chat_->rows().cacheLoads();
    chat_->resetData(BXCChannelTypeChannel, QString::fromLatin1(reading.switchedTo));
    chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
    // A higher count proves that the rows were read from the cache again, also where switchedTo is
    // c1 itself; otherwise the checks below would be looking at the original row.
    ASSERT_GT(chat_->rows().cacheLoads(), loads);
    ASSERT_NE(sendRow(), nullptr);
    EXPECT_TRUE(sendRow()->statusProgressIndicator()->isAnimating()) << "the cache's copy";

    if (reading.echoed) {
      service().Command({{"op", "release_held"}});
      // The row is looked up anew on each poll, because the one found before may have been
      // replaced.
      EXPECT_TRUE(WaitFor([&] {
        const auto row = sendRow();
        return row && row->message()->messageID().rfind("srv", 0) == 0 &&
               !row->statusProgressIndicator()->isAnimating();
      }));
    } else {
      service().Command({{"op", "kick"}, {"uid", "u1"}, {"mode", "abort"}});
      EXPECT_TRUE(WaitFor([&] {
        const auto row = sendRow();
        return row && row->status() == BXCChatRowStatusFailed &&
               !row->statusProgressIndicator()->isAnimating();
      }));
    }
    service().Command({{"op", "set"}, {"echo", "immediate"}});
  }
}

TEST_F(ChatViewComposerTest, WithoutAnAddresseeNothingGoesOutAndTheTextStays) {
  QTest::keyClicks(input_, "hi @an");
  // Leaves one entry in the map, whose fate across the switch and the unsent text is checked
  // below.
  chat_->didSelecteContacts(*chat_->contactsViewController(),
                            chat_->contactsViewController()->users().front());
  // A conversation missing from the cache: no channel, no direct message.
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("gone"));
  EXPECT_EQ(chat_->contactsViewController(), nullptr);
  EXPECT_EQ(chat_->postFormatDict().size(), 1u) << "the map outlives a switch";
  // The input held "hi " and a mention before the switch. That it reads just "hello" afterwards
  // shows the switch emptied it.
  QTest::keyClicks(input_, "hello");
  QTest::keyClick(input_, Qt::Key_Return);
  EXPECT_EQ(input_->toPlainText(), QStringLiteral("hello"));
  EXPECT_EQ(chat_->postFormatDict().size(), 1u);
  // An event that must not come cannot be waited for, so pending work is run first and then the
  // whole log is searched.
  DrainEvents();
  for (const Json& event : service().Events()) {
    EXPECT_NE(json::Text(event, "name"), "message") << event.dump();
  }
}

// Tab and Shift+Tab leave the input for the buttons beside it, which Space
// presses; the input never holds a tab.
TEST_F(ChatViewComposerTest, TabLeavesTheInputForTheButtonsBesideIt) {
  // Keyboard focus is followed through QApplication::focusWidget(), which needs an active window.
  chat_->view()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(chat_->view()));
  input_->setFocus();
  QTest::keyClicks(input_, "hi");
  QTest::keyClick(input_, Qt::Key_Tab);
  EXPECT_EQ(input_->toPlainText(), QStringLiteral("hi"));
  QWidget* const next = QApplication::focusWidget();
  ASSERT_NE(next, input_);
  EXPECT_EQ(next->objectName(), QStringLiteral("_emojiButton"));
  EXPECT_EQ(next->toolTip(), next->accessibleName());
  // The cast relies on the object name checked above, which says that this is the emoji button.
  QSignalSpy clicks(static_cast<QAbstractButton*>(next), &QAbstractButton::clicked);
  QTest::keyClick(next, Qt::Key_Space);
  EXPECT_EQ(clicks.count(), 1);

  input_->setFocus();
  // Going backwards must leave the input as well, again without putting a tab into the text.
  QTest::keyClick(input_, Qt::Key_Backtab);
  EXPECT_NE(QApplication::focusWidget(), input_);
  EXPECT_EQ(input_->toPlainText(), QStringLiteral("hi"));
}

}  // namespace
}  // namespace brixo::test
