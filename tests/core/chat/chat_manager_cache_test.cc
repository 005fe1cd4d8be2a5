/*
 * Runs ChatManager's message cache, local queue and drafts against a real SQLite file. Messages go
 * in through the manager, and the results are checked twice: through its fetch methods, and by SQL
 * on the file for what the rows really hold. Each conversation has its own table, named "message_"
 * plus the channel id, which the writers create when it is missing. Restart closes and reopens the
 * same file, to tell stored data from state in memory.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/chat/chat_manager.h"
#include "core/chat/message.h"
#include "core/director/director.h"
#include "core/sql/sql_database.h"
#include "core/sql/sql_test_support.h"
#include "core/utils/clock.h"
#include "support/log_capture.h"
#include "support/test_director.h"
#include "support/test_environment.h"
#include "tests/core/chat/database_rows.h"

namespace brixo {
namespace {

using test::Rows;

// The client message id is derived from the time, so two messages with the same time share it
// unless a test changes it. That matters when the id is empty, because the row is then stored
// under the client id. The read flag keeps its default, which is stored as 1; tests about unread
// rows must set it to false.
Message ChannelMessage(const std::string& channel_id, const std::string& id, int64_t created_at,
                       const std::string& text = "hi") {
  Message message;
  message.messageID = id;
  message.clientMessageID = "cm" + std::to_string(created_at);
  message.toType = ChannelType::kChannel;
  message.channelID = channel_id;
  message.fromID = "u2";
  message.toID = channel_id;
  message.uid = "u2";
  message.text = text;
  message.preview = text;
  message.contentType = ContentType::kText;
  message.fromType = FromType::kUser;
  message.createdAt = created_at;
  return message;
}

// Gives each test a fresh directory and a director whose user is u1. Messages from ChannelMessage
// come from u2, so they count as another member's.
class ChatManagerCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test::MakeTempDir("chat");
    director_ = test::InstallTestDirector(root_);
  }
  void TearDown() override {
    // Runs after every test, so a clock source set by one of them does not reach the next.
    Clock::SetSource(nullptr);
    Director::ResetDefaultDirector(nullptr);
  }

  const ChatManager& chat() const { return *director_->chat_manager(); }
  std::string DatabasePath() const { return root_ + "/t1/u1/Brixo.db"; }
  // Values come back as texts, so the expected rows are written as strings, numbers included.
  Rows Select(const std::string& sql) const { return test::QueryRows(DatabasePath(), sql); }
  Rows TableNames() const {
    return Select("select name from sqlite_master where type = 'table' order by name");
  }
  // Closes the database and opens it again in a new session.
  void Restart() {
    // Both the fixture's reference and the default director go before the new one is installed on
    // the same root.
    director_.reset();
    Director::ResetDefaultDirector(nullptr);
    director_ = test::InstallTestDirector(root_);
  }
  // The ids are "m" plus the time, which later queries rely on. A failed ASSERT here leaves only
  // this helper, not the test that called it.
  void SaveAt(const std::string& channel_id, const std::vector<int64_t>& times) const {
    for (const int64_t time : times) {
      ASSERT_TRUE(
          chat().SaveMessageToCache(ChannelMessage(channel_id, "m" + std::to_string(time), time)));
    }
  }

  // Stays the same across Restart, so the new session finds the old file.
  std::string root_;
  std::shared_ptr<Director> director_;
};

TEST_F(ChatManagerCacheTest, SavedMessageSurvivesARestartAndReadsBackAsStored) {
  // The fields are set away from their defaults where possible, so a column that is lost on the
  // way shows up.
  Message message = ChannelMessage("c1", "m1", 100, "hello");
  message.IMID = "s9";
  message.attachmentJSON = R"([{"text":"a"}])";
  message.entityJSON = R"({"_id":"e1"})";
  message.enableMarkdown = false;
  message.read = false;
  message.star = true;
  message.state = MessageState::kFailed;
  message.clientMessageID = "555";
  ASSERT_TRUE(chat().SaveMessageToCache(message));
  // kFailed is stored as 1. The markdown column holds 0, yet the message read back below has
  // enableMarkdown true: the read does not take that column over.
  EXPECT_EQ(Select("select markdown, read, isStarred, state from message_c1"),
            (Rows{{"0", "0", "1", "1"}}));

  Restart();
  const std::unique_ptr<Message> back = chat().FetchLastMessageFromCache("c1");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->messageID, "m1");
  EXPECT_EQ(back->text, "hello");
  EXPECT_EQ(back->preview, "hello");
  EXPECT_EQ(back->IMID, "s9");
  EXPECT_EQ(back->attachmentJSON, message.attachmentJSON);
  EXPECT_EQ(back->entityJSON, message.entityJSON);
  EXPECT_EQ(back->createdAt, 100);
  EXPECT_EQ(back->toType, ChannelType::kChannel);
  EXPECT_FALSE(back->read);
  EXPECT_TRUE(back->star);
  EXPECT_EQ(back->state, MessageState::kFailed);
  // Not stored: the row gives the defaults back.
  EXPECT_TRUE(back->enableMarkdown);
  // The row is stored as m1, which says nothing of the client id 555. Rows stored under a local id
  // do give theirs back.
  EXPECT_EQ(back->clientMessageID, "0");
  EXPECT_EQ(back->channelID, "");
}

// Only kinds go through the 32-bit conversion; numbers do not compile there.
template <typename T>
concept ConvertsFromWire = requires {
  FromWire<T>(int64_t{0});
};
// Checked while compiling, so a FromWire that starts to accept plain numbers breaks the build.
// Even int32_t is refused, which keeps times and counts away from a conversion that could cut them
// to 32 bits.
static_assert(ConvertsFromWire<ContentType> && ConvertsFromWire<MessageState>);
static_assert(!ConvertsFromWire<int64_t> && !ConvertsFromWire<int32_t> && !ConvertsFromWire<bool> &&
              !ConvertsFromWire<double>);

// Times are whole seconds of 64 bits from the wire to the cache and back,
// past 2038 too: a stanza's "tstamp" and a reply's "created_at" alike.
TEST_F(ChatManagerCacheTest, TimesFromStanzasAndRepliesKeepTheirValueThroughTheCache) {
  // The values sit at the edges. 2147483648 is one past the signed 32-bit range, and 1099511627776
  // is 2^40, whose low 32 bits are all zero. 9007199254740993 is 2^53 + 1, which a double cannot
  // hold, so it fails if a time passes through one. A fraction is cut off, and the last two exceed
  // 64-bit signed range and are clamped to its maximum.
  const struct {
    const char* wire;
    int64_t seconds;
  } cases[] = {
      {"0", 0},
      {"2147483647", 2147483647},
      {"2147483648", 2147483648},
      {"2200000000.500", 2200000000},
      {"1099511627776", 1099511627776},
      {"9007199254740993", 9007199254740993},
      {"9223372036854775807", std::numeric_limits<int64_t>::max()},
      {"10000000000000000000", std::numeric_limits<int64_t>::max()},
      {"18446744073709551616", std::numeric_limits<int64_t>::max()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wire);
    Message stanza;
    // The same time goes in by both routes. The ids differ by their first letter, "s" or "j", so
    // the two messages do not replace each other in the table of c1.
    ASSERT_TRUE(stanza.InitWithXmppXmlOrDie(
        std::string(R"(<message type="groupchat" id="s)") + c.wire +
        R"(" from="c1@channel.brixo.test/u2" to="u1@brixo.test/device-1"><body>hi</body>)"
        R"(<bx_ft>1</bx_ft><bx_tt>1</bx_tt><bx_type>1</bx_type><tstamp>)" +
        c.wire + "</tstamp></message>"));
    Message reply;
    // The time stands unquoted here, so the JSON number itself has to survive parsing, also when
    // it is too large for 64 bits.
    ASSERT_TRUE(reply.InitWithJsonOrDie(std::string(R"({"_id": "j)") + c.wire +
                                        R"(", "from": {"uid": "u2", "type": 1}, )"
                                        R"("to": {"id": "c1", "type": 1}, "type": 1, )"
                                        R"("body": {"content": "hi"}, "created_at": )" +
                                        c.wire + "}"));
    EXPECT_EQ(stanza.createdAt, c.seconds);
    EXPECT_EQ(reply.createdAt, c.seconds);
    ASSERT_TRUE(chat().SaveMessageToCache(stanza));
    ASSERT_TRUE(chat().SaveMessageToCache(reply));
  }
  Restart();
  // Nine times by two routes make 18 rows, well below the limit of 100 used in the fetch.
  Rows stored;
  for (const auto& c : cases) {
    for (const char* prefix : {"j", "s"})
      stored.push_back({prefix + std::string(c.wire), std::to_string(c.seconds)});
  }
  Rows back;
  // Both bounds are inclusive: rows at 0 and at the largest value must come back.
  for (const auto& message : chat().FetchMessagesFromCache(
           "c1", 0, std::numeric_limits<long>::max(), 100, nullptr, nullptr, false)) {
    back.push_back({message->messageID, std::to_string(message->createdAt)});
  }
  // Both lists are sorted by id, since many rows share a time and their order among themselves is
  // not part of the check. Six rows end up at the maximum alone.
  std::sort(stored.begin(), stored.end());
  std::sort(back.begin(), back.end());
  EXPECT_EQ(back, stored);
  EXPECT_EQ(Select("select messageId, timestamp from message_c1 order by messageId"), stored);
}

// A time another writer stored as a real number reads back cut toward zero
// and clamped to 64 bits; every stored time is within the widest bounds.
TEST_F(ChatManagerCacheTest, RealTimesOfAnotherWriterReadBackClamped) {
  // Cutting goes toward zero, so -0.5 becomes 0 and not -1. 1e19 and -1e19 lie outside 64 bits and
  // land on the two limits.
  const struct {
    const char* id;
    const char* stored;
    int64_t seconds;
  } cases[] = {
      {"r1", "1e19", std::numeric_limits<int64_t>::max()},
      {"r2", "-1e19", std::numeric_limits<int64_t>::min()},
      {"r3", "1700000000.75", 1700000000},
      {"r4", "-0.5", 0},
      {"r5", "-86400", -86400},
  };
  for (const auto& c : cases) {
    Message message;
    message.messageID = c.id;
    message.channelID = "c1";
    message.toType = ChannelType::kChannel;
    ASSERT_TRUE(chat().SaveMessageToCache(message));
    // The time is put in as an SQL literal over the session's own connection, past the manager,
    // because a Message can only carry whole seconds.
    ASSERT_EQ(sqlite3_exec(director_->main_db()->getHandle(),
                           ("update message_c1 set timestamp = " + std::string(c.stored) +
                            " where messageId = '" + c.id + "'")
                               .c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  Rows back;
  // The lower bound is the smallest long, so the row clamped to the minimum and the one before
  // 1970 are part of the result.
  for (const auto& message : chat().FetchMessagesFromCache("c1", std::numeric_limits<long>::min(),
                                                           std::numeric_limits<long>::max(), 10,
                                                           nullptr, nullptr, true)) {
    back.push_back({message->messageID, std::to_string(message->createdAt)});
  }
  Rows expected;
  for (const auto& c : cases) expected.push_back({c.id, std::to_string(c.seconds)});
  // The cases are listed in id order already, so only the fetched rows need sorting.
  std::sort(back.begin(), back.end());
  EXPECT_EQ(back, expected);
}

TEST_F(ChatManagerCacheTest, IdlessMessagesAreStoredUnderTheirLocalIdAndSameIdsReplace) {
  // Both messages have no id and the client id cm100, so they share the row local_cm100 and the
  // second text wins. The third has the same time but the client id cm100b, and so gets a row of
  // its own. For m7 the time is replaced along with the text.
  ASSERT_TRUE(chat().SaveMessageToCache(ChannelMessage("c1", "", 100, "first")));
  ASSERT_TRUE(chat().SaveMessageToCache(ChannelMessage("c1", "", 100, "second")));
  Message same_second = ChannelMessage("c1", "", 100, "another message");
  same_second.clientMessageID = "cm100b";
  ASSERT_TRUE(chat().SaveMessageToCache(same_second));
  ASSERT_TRUE(chat().SaveMessageToCache(ChannelMessage("c1", "m7", 101, "one")));
  ASSERT_TRUE(chat().SaveMessageToCache(ChannelMessage("c1", "m7", 102, "two")));
  EXPECT_EQ(Select("select messageId, content, timestamp from message_c1 order by messageId"),
            (Rows{{"local_cm100", "second", "100"},
                  {"local_cm100b", "another message", "100"},
                  {"m7", "two", "102"}}));
  // Read back, a local copy knows its client message id again, so a resend takes its row.
  long newest = 0;
  bool more = false;
  // With both bounds at 100 the span is a single second: it holds the two local rows and leaves
  // out m7 at 102.
  const auto fetched = chat().FetchMessagesFromCache("c1", 100, 100, 10, &newest, &more, true);
  ASSERT_EQ(fetched.size(), 2u);
  for (const auto& message : fetched) {
    EXPECT_EQ(Message::LocalMessageId(message->clientMessageID), message->messageID);
  }

  // Inserting keeps the row that is there.
  ASSERT_TRUE(chat().InsertMessageIntoCache(ChannelMessage("c1", "m7", 103, "three")));
  ASSERT_TRUE(chat().InsertMessageIntoCache(ChannelMessage("c1", "m8", 104, "four")));
  // The pattern 'm%' leaves out the local rows, whose ids start with "local_".
  EXPECT_EQ(Select("select messageId, content from message_c1 where messageId like 'm%' order "
                   "by messageId"),
            (Rows{{"m7", "two"}, {"m8", "four"}}));
}

TEST_F(ChatManagerCacheTest, FetchReturnsTheNewestWithinTheLimitOldestFirst) {
  struct Case {
    int rows;
    size_t expected;
    bool more;
  };
  // A full page reports that there is more, even when the span holds exactly 20 rows and nothing
  // is left. Only a page shorter than the limit, such as 19, reports the end.
  for (const Case& c : {Case{25, 20, true}, Case{20, 20, true}, Case{19, 19, false}}) {
    SCOPED_TRACE(c.rows);
    const std::string channel = "c" + std::to_string(c.rows);
    std::vector<int64_t> times;
    for (int i = 1; i <= c.rows; ++i) times.push_back(1000 + i);
    SaveAt(channel, times);
    // A row outside the span counts for nothing.
    SaveAt(channel, {5000});

    // Both outputs start with values the test does not expect, so they pass only if the fetch
    // writes them.
    long newest = -1;
    bool more = !c.more;
    const auto messages =
        chat().FetchMessagesFromCache(channel, 0, 4999, 20, &newest, &more, false);
    ASSERT_EQ(messages.size(), c.expected);
    EXPECT_EQ(more, c.more);
    EXPECT_EQ(newest, 1000 + c.rows);
    // With 25 rows and a limit of 20 this is 1000 + 25 - 20 + 1 = 1006: the five oldest are left
    // out, not the newest.
    EXPECT_EQ(messages.front()->createdAt, 1000 + c.rows - static_cast<int>(c.expected) + 1);
    EXPECT_EQ(messages.back()->createdAt, 1000 + c.rows);
    EXPECT_TRUE(std::is_sorted(messages.begin(), messages.end(), [](const auto& a, const auto& b) {
      return a->createdAt < b->createdAt;
    }));

    test::StatementTrace trace(director_->main_db()->getHandle());
    // Passing null for both outputs is allowed. With the last argument true the list comes newest
    // first, in the order of the statement.
    const auto newest_first =
        chat().FetchMessagesFromCache(channel, 0, 4999, 20, nullptr, nullptr, true);
    // Pins the statement itself: both bounds inclusive, and the limit applied by SQLite after
    // sorting by newest, so rows beyond it are not read only to be dropped.
    EXPECT_EQ(trace.Take().back(), "select * from message_" + channel +
                                       " where timestamp<=4999 AND timestamp>=0 ORDER BY "
                                       "timestamp DESC LIMIT 20");
    ASSERT_EQ(newest_first.size(), c.expected);
    EXPECT_EQ(newest_first.front()->createdAt, 1000 + c.rows);
  }
}

TEST_F(ChatManagerCacheTest, FetchOnAnUnseenConversationCreatesItsTableAndLeavesTheOutputs) {
  // Values that an empty result must leave as they are. A caller therefore has to set them itself
  // before the fetch and cannot read them as an answer when nothing is found.
  long newest = -7;
  bool more = true;
  EXPECT_TRUE(chat().FetchMessagesFromCache("fresh", 0, 100, 20, &newest, &more, false).empty());
  EXPECT_EQ(newest, -7);
  EXPECT_TRUE(more);
  // The count succeeds only if the table exists, so the fetch made it.
  EXPECT_EQ(Select("select count(*) from message_fresh"), (Rows{{"0"}}));
  EXPECT_EQ(chat().FetchLastMessageFromCache("never"), nullptr);
  EXPECT_EQ(chat().NumUnreadInChannelFromCache("never"), 0u);
}

// Opening a conversation marks it read: the rows read before must not be
// written again, or a long conversation is rewritten at every opening.
TEST_F(ChatManagerCacheTest, MarkingReadWritesOnlyTheUnreadRows) {
  for (const int64_t time : {10, 20, 30, 40}) {
    Message message = ChannelMessage("c1", "m" + std::to_string(time), time);
    message.read = false;
    ASSERT_TRUE(chat().SaveMessageToCache(message));
  }
  sqlite3* const handle = director_->main_db()->getHandle();
  // sqlite3_total_changes counts the rows written since the connection was opened. The difference
  // is what this one call wrote, including rows set to the value they already had.
  const auto rowsWrittenByMarkingAt = [&](long time) {
    const int before = sqlite3_total_changes(handle);
    EXPECT_TRUE(chat().MarkReadCursorForChannelInCache("c1", time));
    return sqlite3_total_changes(handle) - before;
  };
  // The first call writes m10 and m20. The second reaches up to 30 but writes only m30, and
  // repeating it writes nothing. m40 stays unread throughout.
  EXPECT_EQ(rowsWrittenByMarkingAt(20), 2);
  EXPECT_EQ(rowsWrittenByMarkingAt(30), 1);
  EXPECT_EQ(rowsWrittenByMarkingAt(30), 0);
  EXPECT_EQ(chat().NumUnreadInChannelFromCache("c1"), 1u);
  Restart();
  EXPECT_EQ(Select("select messageId, read from message_c1 order by timestamp"),
            (Rows{{"m10", "1"}, {"m20", "1"}, {"m30", "1"}, {"m40", "0"}}));
}

// An unread row counts only when a row shows it and another member sent it.
TEST_F(ChatManagerCacheTest, UnreadRowsCountOnlyWhatARowShowsAndNeverTheUsersOwn) {
  // Sender kinds 1, 2 and 3 count and the others do not. The last case has a countable kind but
  // the user's own uid, so it shows the second condition alone.
  const struct {
    const char* name;
    int64_t from_type;
    const char* uid;
    unsigned int counted;
  } cases[] = {
      {"no sender kind", 0, "u2", 0},      {"a member", 1, "u2", 1},
      {"a service", 2, "u2", 1},           {"a file", 3, "u2", 1},
      {"sender kind 4", 4, "u2", 0},       {"an unknown sender kind", 99, "u2", 0},
      {"the largest", INT32_MAX, "u2", 0}, {"a negative one", -1, "u2", 0},
      {"the user's own", 1, "u1", 0},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own conversation, k0 to k8, so a count cannot include a row of another
    // case.
    const std::string channel = "k" + std::to_string(i++);
    Message message = ChannelMessage(channel, "m1", 10);
    message.fromType = FromWire<FromType>(c.from_type);
    message.uid = c.uid;
    message.read = false;
    ASSERT_TRUE(chat().SaveMessageToCache(message));
    EXPECT_EQ(chat().NumUnreadInChannelFromCache(channel), c.counted);
  }
}

TEST_F(ChatManagerCacheTest, ReadCursorStarAndStateReachOnlyTheirRows) {
  for (const int64_t time : {10, 20, 30}) {
    Message message = ChannelMessage("c1", "m" + std::to_string(time), time);
    message.read = false;
    ASSERT_TRUE(chat().SaveMessageToCache(message));
  }
  EXPECT_EQ(chat().NumUnreadInChannelFromCache("c1"), 3u);
  // The cursor is inclusive: the row at 20 becomes read too.
  EXPECT_TRUE(chat().MarkReadCursorForChannelInCache("c1", 20));
  EXPECT_EQ(Select("select messageId, read from message_c1 order by timestamp"),
            (Rows{{"m10", "1"}, {"m20", "1"}, {"m30", "0"}}));
  EXPECT_EQ(chat().NumUnreadInChannelFromCache("c1"), 1u);

  EXPECT_TRUE(chat().StarMessage("c1", "m20", true));
  // An id that no row has is no failure as long as the table exists; the call succeeds and changes
  // nothing.
  EXPECT_TRUE(chat().StarMessage("c1", "unknown", true));
  chat().UpdateMessageStateById("m30", MessageState::kFailed, "c1");
  EXPECT_EQ(Select("select messageId, isStarred, state from message_c1 order by timestamp"),
            (Rows{{"m10", "0", "0"}, {"m20", "1", "0"}, {"m30", "0", "1"}}));

  // A conversation without a table: nothing changes, and no table appears.
  EXPECT_FALSE(chat().MarkReadCursorForChannelInCache("none", 20));
  EXPECT_FALSE(chat().StarMessage("none", "m20", true));
  // This call returns nothing, so the query below is the only sign that it left no table behind.
  chat().UpdateMessageStateById("m30", MessageState::kFailed, "none");
  EXPECT_TRUE(Select("select name from sqlite_master where name = 'message_none'").empty());
}

TEST_F(ChatManagerCacheTest, DeletesBySpanAndStateAndTheNewestFetch) {
  SaveAt("c1", {10, 20, 30, 40});
  chat().UpdateMessageStateById("m20", MessageState::kSending, "c1");
  chat().UpdateMessageStateById("m30", MessageState::kSending, "c1");
  // m20 and m30 lie in the span but are in state kSending, so asking for kNormal removes nothing.
  // The call still reports success.
  EXPECT_TRUE(chat().DeleteMessagesFromCache("c1", 15, 35, MessageState::kNormal));
  EXPECT_EQ(Select("select messageId from message_c1 order by timestamp"),
            (Rows{{"m10"}, {"m20"}, {"m30"}, {"m40"}}));
  // Both bounds are inclusive, so the rows at exactly 20 and 30 go.
  EXPECT_TRUE(chat().DeleteMessagesFromCache("c1", 20, 30, MessageState::kSending));
  EXPECT_EQ(Select("select messageId from message_c1 order by timestamp"),
            (Rows{{"m10"}, {"m40"}}));
  EXPECT_EQ(chat().FetchLastMessageFromCache("c1")->messageID, "m40");
  EXPECT_TRUE(chat().DeleteMessagesFromCache("c1", 10, 40));
  EXPECT_EQ(chat().FetchLastMessageFromCache("c1"), nullptr);
  // A missing table counts as nothing to delete and gives true, unlike marking read or starring,
  // which give false.
  EXPECT_TRUE(chat().DeleteMessagesFromCache("none", 0, 100));
}

TEST_F(ChatManagerCacheTest, LocalQueueByAgeAndDelivery) {
  // The source counts in thousandths of a second, so this sets the time to second 1000. Message
  // times and ages are in whole seconds: an age of 60 puts the limit at 940, between the rows at
  // 939 and 941.
  Clock::SetSource([] { return int64_t{1000} * 1000; });
  for (const int64_t time : {900, 939, 941, 1000}) {
    chat().SaveLocalMessageToCache(ChannelMessage("c1", "local_" + std::to_string(time), time));
  }
  auto young = chat().FetchLocalMessagesNotDeliveredFromCache(60);
  ASSERT_EQ(young.size(), 2u);
  EXPECT_EQ(young[0]->createdAt, 941);
  EXPECT_EQ(young[1]->createdAt, 1000);
  // kAnyAge lifts the limit, so the two older rows are returned as well.
  EXPECT_EQ(chat().FetchLocalMessagesNotDeliveredFromCache(ChatManager::kAnyAge).size(), 4u);

  // Deletes the rows within the age, the same ones the fetch with 60 returned, and keeps the older
  // ones. The argument is not an age from which rows expire.
  chat().DeleteLocalMessagesFromCache(60);
  EXPECT_EQ(Select("select messageId from LocalMessageQueue order by timestamp"),
            (Rows{{"local_900"}, {"local_939"}}));

  ASSERT_TRUE(chat().SaveMessageToCache(ChannelMessage("c1", "local_900", 900)));
  // One call removes the message from two places: the local queue, and the table of its
  // conversation.
  chat().MarkMessageAsDeliveredById("local_900", "c1");
  EXPECT_EQ(Select("select messageId from LocalMessageQueue"), (Rows{{"local_939"}}));
  EXPECT_TRUE(Select("select * from message_c1").empty());

  chat().DeleteAllLocalMessagesFromCache();
  EXPECT_TRUE(Select("select * from LocalMessageQueue").empty());
}

TEST_F(ChatManagerCacheTest, MarkDeliveredRewritesOrRemovesTheConversationRowOnly) {
  // Without an id the row is stored as local_cm50, the id the queue entry below is given by hand.
  Message message = ChannelMessage("c1", "", 50, "draft");
  ASSERT_TRUE(chat().SaveMessageToCache(message));
  chat().SaveLocalMessageToCache(ChannelMessage("c1", "local_cm50", 50));

  message.text = "edited";
  // With false the row is rewritten from the message, with true it is deleted. Neither touches the
  // queue, so its entry is still there at the end; MarkMessageAsDeliveredById is the call that
  // clears it.
  chat().MarkMessageAsDelivered(message, false);
  EXPECT_EQ(Select("select messageId, content from message_c1"), (Rows{{"local_cm50", "edited"}}));
  chat().MarkMessageAsDelivered(message, true);
  EXPECT_TRUE(Select("select * from message_c1").empty());
  EXPECT_EQ(Select("select messageId from LocalMessageQueue"), (Rows{{"local_cm50"}}));
}

TEST_F(ChatManagerCacheTest, BatchSaveIsOneTransactionAndSetsTheSyncTime) {
  ChatManager::Messages batch;
  batch.push_back(std::make_unique<Message>(ChannelMessage("c1", "m1", 10)));
  batch.push_back(std::make_unique<Message>(ChannelMessage("c2", "m2", 20)));
  // One batch may span several conversations. The second argument becomes the sync time that
  // LastTimestamp returns.
  chat().SaveMessagesToCache(batch, 77);
  EXPECT_EQ(Select("select messageId from message_c1 union all select messageId from message_c2"),
            (Rows{{"m1"}, {"m2"}}));
  EXPECT_EQ(chat().LastTimestamp(), 77);

  // A table of another shape makes the third insert fail: the batch leaves
  // nothing behind and the sync time stays.
  sqlite3_exec(director_->main_db()->getHandle(), "create table message_odd (x TEXT)", nullptr,
               nullptr, nullptr);
  batch.clear();
  // The three messages cover different things to undo: m3 goes into a table that exists, m4 needs
  // a new table, and m5 fails because its table has other columns.
  batch.push_back(std::make_unique<Message>(ChannelMessage("c1", "m3", 30)));
  batch.push_back(std::make_unique<Message>(ChannelMessage("c3", "m4", 40)));
  batch.push_back(std::make_unique<Message>(ChannelMessage("odd", "m5", 50)));
  test::LogCapture log;
  chat().SaveMessagesToCache(batch, 88);
  EXPECT_TRUE(log.OneErrorStartingWith("SaveMessagesToCache: ")) << log.lines().size();
  EXPECT_EQ(Select("select messageId from message_c1"), (Rows{{"m1"}}));
  // The table made for m4 is gone as well, so creating tables takes part in the transaction.
  EXPECT_TRUE(Select("select name from sqlite_master where name = 'message_c3'").empty());
  // Still 77 and not 88: had the time moved on, the messages that were lost with the batch would
  // count as synced.
  EXPECT_EQ(chat().LastTimestamp(), 77);
  // The session goes on.
  EXPECT_TRUE(chat().SaveMessageToCache(ChannelMessage("c1", "m6", 60)));
}

TEST_F(ChatManagerCacheTest, SingleWritesMakeAMissingTableAndReportOtherFailures) {
  // The writer's name serves three ends: it labels a failure, makes the channel ids unique, and is
  // the prefix expected in the error log.
  struct Case {
    const char* writer;
    std::function<bool(const Message&)> write;
  };
  const std::vector<Case> cases = {
      {"SaveMessageToCache", [&](const Message& m) { return chat().SaveMessageToCache(m); }},
      {"InsertMessageIntoCache",
       [&](const Message& m) { return chat().InsertMessageIntoCache(m); }},
      {"SaveAcknowledgedMessage",
       [&](const Message& m) { return chat().SaveAcknowledgedMessage(m); }},
  };
  sqlite3* handle = director_->main_db()->getHandle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.writer);
    const std::string channel = std::string("new_") + c.writer;
    {
      // The trace lives only in this block, so it sees the two writes and not the statements that
      // follow.
      test::StatementTrace trace(handle);
      ASSERT_TRUE(c.write(ChannelMessage(channel, "m1", 10)));
      ASSERT_TRUE(c.write(ChannelMessage(channel, "m2", 20)));
      const auto texts = trace.Take();
      // Only the first write, which found no table, read the schema.
      EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                              [](const std::string& text) {
                                return text.find("sqlite_master") != std::string::npos;
                              }),
                1);
    }
    EXPECT_EQ(Select("select messageId from \"message_" + channel + "\" order by timestamp"),
              (Rows{{"m1"}, {"m2"}}));
    // The index on the table is named after it with "_time" at the end, and there is exactly one
    // after two writes.
    EXPECT_EQ(Select("select count(*) from sqlite_master where type = 'index' and name = "
                     "'message_" +
                     channel + "_time'"),
              (Rows{{"1"}}));

    // A table of another shape is not replaced: the write fails and says so.
    const std::string odd = std::string("odd_") + c.writer;
    const std::string odd_table = "\"message_" + odd + "\"";
    ASSERT_EQ(sqlite3_exec(handle, ("create table " + odd_table + " (x TEXT)").c_str(), nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    test::LogCapture log;
    // The table is there but lacks the columns, so making a table cannot help. The write must
    // return false and log one error under its own name.
    EXPECT_FALSE(c.write(ChannelMessage(odd, "m3", 30)));
    EXPECT_TRUE(log.OneErrorStartingWith(std::string(c.writer) + ": ")) << log.lines().size();
    // SQLite keeps the text of the statement with its first words in capitals, so CREATE TABLE is
    // expected although it was written in lower case. The same text proves the table was neither
    // dropped nor altered.
    EXPECT_EQ(Select("select sql from sqlite_master where name = 'message_" + odd + "'"),
              (Rows{{"CREATE TABLE " + odd_table + " (x TEXT)"}}));
  }
  // Holds for all three writers: none of them adds to the local queue.
  EXPECT_TRUE(Select("select * from LocalMessageQueue").empty());
}

TEST_F(ChatManagerCacheTest, HostileIdsStayInsideTheirOwnTable) {
  // The row m10 in c1 is the control: the last checks expect it unchanged after everything below.
  SaveAt("c1", {10});
  const Rows tables_before = TableNames();
  // The ids try different ways out of a statement: closing a quoted name, closing a text, being a
  // keyword, and adding a condition that holds for every row.
  for (const std::string& hostile :
       {std::string(R"(x"; DROP TABLE contacts; --)"), std::string("a'b"),
        std::string("c1' OR '1'='1"), std::string("select"), std::string("c1 OR 1=1")}) {
    SCOPED_TRACE(hostile);
    // The same text serves as channel id and message id, so it passes both as a table name and as
    // a value.
    Message message = ChannelMessage(hostile, hostile, 10);
    message.read = false;
    ASSERT_TRUE(chat().SaveMessageToCache(message));
    ASSERT_TRUE(chat().InsertMessageIntoCache(ChannelMessage(hostile, hostile + "2", 11)));
    EXPECT_TRUE(chat().StarMessage(hostile, hostile, true));
    EXPECT_TRUE(chat().MarkReadCursorForChannelInCache(hostile, 10));
    // The row at 10 was just marked read, and the one at 11 was saved with the default, which is
    // read.
    EXPECT_EQ(chat().NumUnreadInChannelFromCache(hostile), 0u);
    chat().UpdateMessageStateById(hostile, MessageState::kFailed, hostile);
    chat().SaveLocalMessageToCache(message);
    // Used as a message id in c1, the text must match no row. If it became part of the condition,
    // "OR 1=1" would star m10 too.
    EXPECT_TRUE(chat().StarMessage("c1", hostile, true));
    chat().UpdateMessageStateById(hostile, MessageState::kFailed, "c1");

    const auto back = chat().FetchMessagesFromCache(hostile, 0, 100, 20, nullptr, nullptr, false);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0]->messageID, hostile);
    EXPECT_TRUE(back[0]->star);
    EXPECT_EQ(back[0]->state, MessageState::kFailed);
    EXPECT_EQ(chat().FetchLastMessageFromCache(hostile)->messageID, hostile + "2");

    // Clears the queue entry made above and removes one of the two rows, which leaves the one
    // ending in "2".
    chat().MarkMessageAsDeliveredById(hostile, hostile);
    EXPECT_EQ(chat().FetchMessagesFromCache(hostile, 0, 100, 20, nullptr, nullptr, false).size(),
              1u);
    // Deletes the rows but not the table, so the name still shows up in the list checked after the
    // loop.
    EXPECT_TRUE(chat().DeleteMessagesFromCache(hostile, 0, 100));
  }
  // Each hostile id got its own "message_<id>" table; nothing else changed.
  Rows expected = tables_before;
  for (const char* name : {R"(message_x"; DROP TABLE contacts; --)", "message_a'b",
                           "message_c1' OR '1'='1", "message_select", "message_c1 OR 1=1"}) {
    expected.push_back({name});
  }
  // Sorted to match the query's order by name, which compares bytes as std::string does.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(TableNames(), expected);
  EXPECT_EQ(Select("select messageId, isStarred, state, read from message_c1"),
            (Rows{{"m10", "0", "0", "1"}}));
  EXPECT_TRUE(Select("select * from LocalMessageQueue").empty());
}

TEST_F(ChatManagerCacheTest, DraftsKeepOnePerConversationAcrossRestarts) {
  chat().SaveDraftToCache(Draft("c1", "first", 10));
  chat().SaveDraftToCache(Draft("c1", "second", 11));
  // An empty text is saved as a draft like any other. Reading it back gives a Draft with no text,
  // while a conversation without a draft gives null.
  chat().SaveDraftToCache(Draft("c2", "", 12));
  chat().SaveDraftToCache(Draft("it's", "quoted", 13));
  EXPECT_EQ(Select("select count(*) from Drafts where channelId = 'c1'"), (Rows{{"1"}}));

  Restart();
  const std::unique_ptr<Draft> c1 = chat().FetchDraftFromCacheByChannelId("c1");
  ASSERT_NE(c1, nullptr);
  EXPECT_EQ(c1->text, "second");
  EXPECT_EQ(c1->createdAt, 11);
  const std::unique_ptr<Draft> empty = chat().FetchDraftFromCacheByChannelId("c2");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->text, "");
  ASSERT_NE(chat().FetchDraftFromCacheByChannelId("it's"), nullptr);
  EXPECT_EQ(chat().FetchDraftFromCacheByChannelId("it's")->text, "quoted");
  EXPECT_EQ(chat().FetchDraftFromCacheByChannelId("absent"), nullptr);

  const auto drafts = chat().FetchDraftsFromCache();
  ASSERT_EQ(drafts.size(), 3u);
  // The result is looked up by channel id, and each draft carries that id as well.
  EXPECT_EQ(drafts.at("it's")->channelID, "it's");

  chat().DeleteDraftFromCacheByChannelId("it's");
  // Deleting a draft that does not exist changes nothing: of three, only the one for "it's" is
  // gone.
  chat().DeleteDraftFromCacheByChannelId("absent");
  EXPECT_EQ(chat().FetchDraftsFromCache().size(), 2u);
  chat().DeleteAllDraftsFromCache();
  EXPECT_TRUE(chat().FetchDraftsFromCache().empty());
}

}  // namespace
}  // namespace brixo
