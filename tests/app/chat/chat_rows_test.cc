#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <chrono>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/chat/BXKChatData.h"
#include "app/chat/BXKChatDataDelegate.h"
#include "app/chat/BXKChatVoiceMessageView.h"
#include "app/chat/ChatRows.h"
#include "app/chat/ChatRowsDelegate.h"
#include "app/kit/Views/BXKSpinner.h"
#include "cocoa/Chat/BXCMessage.h"
#include "support/seeded_draw.h"
#include "tests/app/support/app_test.h"
#include "tests/app/support/local_time_zone.h"

namespace brixo::test {
namespace {

using Messages = ChatRows::Messages;

constexpr int kRowsWidth = 500;

double DayHour(int day, int hour) {
  return static_cast<double>(QDateTime(QDate(2026, 5, day), QTime(hour, 0)).toSecsSinceEpoch());
}

std::shared_ptr<BXCMessage> RowMessage(const std::string& id, double createdAt,
                                       const std::string& text = "hi") {
  auto message = BXCMessage::createTextMessageWithToChannel("c1", text, false);
  message->setMessageID(id);
  message->setCreatedAt(createdAt);
  message->setFromType(BXCMessageFromTypeUser);
  message->setUid("u2");
  message->setContentType(BXCMessageContentTypeText);
  return message;
}

// The user's own message as the composer hands it over, being sent.
std::shared_ptr<BXCMessage> SendingRow(const std::string& clientMessageID, double createdAt) {
  auto message = RowMessage("", createdAt, "mine");
  message->setClientMessageID(clientMessageID);
  message->setState(BXCMessageStateSending);
  return message;
}

// The server's copy of a send.
std::shared_ptr<BXCMessage> EchoRow(const std::string& clientMessageID, const std::string& id,
                                    double createdAt) {
  auto message = RowMessage(id, createdAt, "mine");
  message->setClientMessageID(clientMessageID);
  return message;
}

// Writes down what the view would be told.
class RowsRecorder : public ChatRowsDelegate {
 public:
  void rowsDidReload() override { events.push_back("reload"); }
  void rowsDidInsertAbove(int count, bool removedFirstHeader) override {
    events.push_back("above " + std::to_string(count) + (removedFirstHeader ? " -H" : ""));
  }
  void rowsDidMergeOlderPage(int row) override {
    events.push_back("merged " + std::to_string(row));
  }
  void rowsDidAppend(int count) override { events.push_back("append " + std::to_string(count)); }
  void rowsDidInsert(int row, int count) override {
    events.push_back("insert " + std::to_string(count) + " at " + std::to_string(row));
  }
  void rowDidChange(int row) override { events.push_back("changed " + std::to_string(row)); }
  std::vector<std::string> events;
};

class ChatRowsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // No time for more than one row per slice: every arrival is a slice.
    rows_ = std::make_unique<ChatRows>(recorder_, std::make_shared<BXKChatDataDelegate>(),
                                       std::chrono::milliseconds(0));
    rows_->setWidth(kRowsWidth);
  }

  // "H" for a day header, else the message id.
  std::string Ids() const {
    std::string ids;
    for (const auto& row : rows_->rows()) {
      if (!ids.empty()) ids += ' ';
      ids += row->isSectionHeader() ? "H" : row->message()->messageID();
    }
    return ids;
  }

  bool AllArrived() const {
    return WaitFor([this] {
      size_t shown = 0;
      for (const auto& row : rows_->rows()) shown += !row->isSectionHeader();
      return shown == rows_->messages().size();
    });
  }

  // Each row as (header or message id, date): what a reload must show alike.
  std::vector<std::pair<std::string, double>> Shown() const {
    std::vector<std::pair<std::string, double>> shown;
    for (const auto& row : rows_->rows()) {
      shown.emplace_back(row->isSectionHeader() ? "H" : row->message()->messageID(), row->date());
    }
    return shown;
  }

  // The live rows are the rows the same messages make when read again.
  void ExpectAsRebuilt() {
    const auto live = Shown();
    rows_->rebuild();
    EXPECT_EQ(live, Shown());
  }

  RowsRecorder recorder_;
  std::unique_ptr<ChatRows> rows_;
};

TEST_F(ChatRowsTest, OlderPagesGoAboveOnceAndARepeatedPageEndsThePaging) {
  rows_->show({RowMessage("m3", DayHour(2, 9)), RowMessage("m4", DayHour(2, 10))});
  ASSERT_EQ(Ids(), "H m3 m4");
  const auto firstRow = rows_->rows()[1];
  recorder_.events.clear();

  // A page of another day, newest first as a server may answer.
  rows_->mergeOlderPage({RowMessage("m2", DayHour(1, 10)), RowMessage("m1", DayHour(1, 9))});
  EXPECT_EQ(Ids(), "H m1 m2 H m3 m4");
  EXPECT_EQ(recorder_.events, std::vector<std::string>{"above 3"});
  EXPECT_EQ(rows_->rows()[4], firstRow) << "the rows there are not made again";

  // A page ending on the first shown day: that day keeps one header.
  rows_->mergeOlderPage({RowMessage("m0", DayHour(1, 8)), RowMessage("m1", DayHour(1, 9))});
  EXPECT_EQ(Ids(), "H m0 m1 m2 H m3 m4");
  EXPECT_EQ(recorder_.events.back(), "above 2 -H");

  // The same page again: nothing shows twice, and the paging ends.
  recorder_.events.clear();
  EXPECT_FALSE(rows_->olderPagesEnded());
  rows_->mergeOlderPage({RowMessage("m0", DayHour(1, 8)), RowMessage("m1", DayHour(1, 9))});
  EXPECT_EQ(Ids(), "H m0 m1 m2 H m3 m4");
  EXPECT_TRUE(recorder_.events.empty());
  EXPECT_TRUE(rows_->olderPagesEnded());
  rows_->mergeOlderPage({});
  EXPECT_TRUE(rows_->olderPagesEnded()) << "an empty answer is no reason to go on";

  // A page reaching into the window is merged in order.
  rows_->reopen();
  EXPECT_FALSE(rows_->olderPagesEnded());
  rows_->show({RowMessage("m3", DayHour(2, 9)), RowMessage("m5", DayHour(2, 11))});
  recorder_.events.clear();
  rows_->mergeOlderPage({RowMessage("m4", DayHour(2, 10)), RowMessage("m2", DayHour(1, 10))});
  EXPECT_EQ(Ids(), "H m2 H m3 m4 m5");
  EXPECT_EQ(recorder_.events, (std::vector<std::string>{"reload", "merged 4"}));
}

TEST_F(ChatRowsTest, ARebuildReusesTheRowsOfUnchangedMessagesAndFreesTheOthersLater) {
  rows_->show({RowMessage("m1", DayHour(1, 9)), RowMessage("m2", DayHour(1, 10)),
               RowMessage("m3", DayHour(1, 11))});
  const auto kept = rows_->rows()[1];
  const std::weak_ptr<BXKChatData> edited = rows_->rows()[2];
  const std::weak_ptr<BXKChatData> dropped = rows_->rows()[3];
  rows_->show({RowMessage("m1", DayHour(1, 9)), RowMessage("m2", DayHour(1, 10), "edited")});
  EXPECT_EQ(Ids(), "H m1 m2");
  EXPECT_EQ(rows_->rows()[1], kept);
  EXPECT_NE(rows_->rows()[2], edited.lock());
  EXPECT_TRUE(WaitFor([&] { return edited.expired() && dropped.expired(); }));
}

TEST_F(ChatRowsTest, ArrivalsShowInOrderASliceAtATime) {
  rows_->show({RowMessage("m1", DayHour(1, 9))});
  recorder_.events.clear();
  for (const char* id : {"a1", "a2", "a3"}) rows_->append(RowMessage(id, DayHour(1, 10)));
  EXPECT_EQ(rows_->messages().size(), 4u) << "the messages are there at once";
  EXPECT_EQ(Ids(), "H m1") << "their rows come later";
  ASSERT_TRUE(AllArrived());
  EXPECT_EQ(Ids(), "H m1 a1 a2 a3") << "arrivals on the same day get no day header";
  EXPECT_EQ(recorder_.events, (std::vector<std::string>{"append 1", "append 1", "append 1"}));
}

// However much time a slice has, a turn shows a bounded number of arrivals:
// the table makes their widgets after the slice, outside its time.
TEST_F(ChatRowsTest, ABurstReachesTheTableABoundedNumberOfRowsPerTurn) {
  RowsRecorder recorder;
  ChatRows rows(recorder, std::make_shared<BXKChatDataDelegate>(), std::chrono::hours(1));
  rows.setWidth(kRowsWidth);
  rows.show({RowMessage("m0", DayHour(1, 9))});
  recorder.events.clear();
  constexpr int kBurst = 45;
  for (int i = 1; i <= kBurst; ++i)
    rows.append(RowMessage("m" + std::to_string(i), DayHour(1, 10)));
  ASSERT_TRUE(WaitFor([&rows] { return rows.rows().size() == kBurst + 2; }));
  const std::string most = "append " + std::to_string(ChatRows::kArrivalsPerTurn);
  const std::string rest = "append " + std::to_string(kBurst % ChatRows::kArrivalsPerTurn);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{most, most, most, most, rest}));
}

// Live rows on a later day show its header as a pane read again would: an
// arrival, the user's own send, and the first row of an empty pane.
TEST_F(ChatRowsTest, LiveRowsOnANewDayComeAfterTheirDayHeaderAsAfterAReload) {
  rows_->show({});
  rows_->append(RowMessage("a1", DayHour(1, 23)));
  ASSERT_TRUE(AllArrived());
  rows_->append(RowMessage("a2", DayHour(2, 0)));
  rows_->appendSending(SendingRow("k1", DayHour(3, 9)));
  rows_->append(RowMessage("a3", DayHour(3, 10)));
  ASSERT_TRUE(AllArrived());
  EXPECT_EQ(Ids(), "H a1 H a2 H  a3");
  EXPECT_EQ(recorder_.events,
            (std::vector<std::string>{"reload", "append 2", "append 2", "append 2", "append 1"}));

  const std::vector<std::shared_ptr<BXKChatData>> live = rows_->rows();
  rows_->rebuild();
  ASSERT_EQ(rows_->rows().size(), live.size());
  for (size_t i = 0; i < live.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows_->rows()[i]->isSectionHeader(), live[i]->isSectionHeader());
    EXPECT_EQ(rows_->rows()[i]->date(), live[i]->date());
  }
}

// Arrivals in any order take the place and the day header a reload gives
// them, and the table hears of rows put among the others.
TEST_F(ChatRowsTest, LiveRowsTakeTheirPlaceWhateverOrderTheyArriveIn) {
  const double now = DayHour(10, 12);
  const double yearAhead = now + 366.0 * 86400;
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, double>> shown;
    std::vector<std::pair<std::string, double>> arrivals;
    const char* rows;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"a year ahead, then now",
       {{"m1", now - 60}},
       {{"a1", yearAhead}, {"a2", now}},
       "H m1 a2 H a1",
       {"append 2", "insert 1 at 2"}},
      {"older than the newest, on the day before",
       {{"m1", DayHour(2, 9)}},
       {{"a1", DayHour(1, 9)}},
       "H a1 H m1",
       {"insert 2 at 0"}},
      {"between two of one day",
       {{"m1", DayHour(1, 10)}, {"m2", DayHour(1, 11)}},
       {{"a1", DayHour(1, 10) + 1}},
       "H m1 a1 m2",
       {"insert 1 at 2"}},
      {"first of a day shown",
       {{"m1", DayHour(1, 10)}, {"m2", DayHour(2, 10)}},
       {{"a1", DayHour(2, 9)}},
       "H m1 H a1 m2",
       {"insert 1 at 3"}},
      {"a day between two shown",
       {{"m1", DayHour(1, 10)}, {"m2", DayHour(3, 10)}},
       {{"a1", DayHour(2, 10)}},
       "H m1 H a1 H m2",
       {"insert 2 at 2"}},
      {"one second, ids that count up",
       {{"srv1", now}},
       {{"srv10", now}, {"srv9", now}, {"srv2", now}},
       "H srv1 srv2 srv9 srv10",
       {"append 1", "insert 1 at 2", "insert 1 at 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Messages window;
    for (const auto& [id, at] : c.shown) window.push_back(RowMessage(id, at));
    rows_->show(window);
    recorder_.events.clear();
    for (const auto& [id, at] : c.arrivals) rows_->append(RowMessage(id, at));
    ASSERT_TRUE(AllArrived());
    EXPECT_EQ(Ids(), c.rows);
    EXPECT_EQ(recorder_.events, c.events);
    ExpectAsRebuilt();
  }
}

// The server's copy of a send takes the place its own time and id give it,
// also on another day than the send's.
TEST_F(ChatRowsTest, AnEchoOfAnotherTimeMovesItsRowWhereAReloadPutsIt) {
  struct Case {
    const char* name;
    double sent;
    double echoed;
    const char* rows;
  };
  const Case cases[] = {
      {"same place", DayHour(1, 12), DayHour(1, 12) + 1, "H m1 a1 srv1"},
      {"after a later arrival", DayHour(1, 10), DayHour(1, 12), "H m1 a1 srv1"},
      {"before the first", DayHour(1, 12), DayHour(1, 8), "H srv1 m1 a1"},
      {"the next day", DayHour(1, 23), DayHour(2, 0), "H m1 a1 H srv1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rows_->show({RowMessage("m1", DayHour(1, 9))});
    rows_->append(RowMessage("a1", DayHour(1, 11)));
    rows_->appendSending(SendingRow("k1", c.sent));
    ASSERT_TRUE(AllArrived());
    rows_->sendDidSucceed(EchoRow("k1", "srv1", c.echoed));
    EXPECT_EQ(Ids(), c.rows);
    ExpectAsRebuilt();
  }
}

// Day headers follow the local calendar: where UTC's day differs from the
// user's, the rows split where the user's day does, live and read again.
TEST_F(ChatRowsTest, DayHeadersSplitTheRowsAtLocalMidnightInEveryZone) {
  const char* const zones[] = {"UTC0", "IST-5:30", "PST8PDT,M3.2.0,M11.1.0", "<+14>-14", "<-11>11"};
  for (const char* zone : zones) {
    SCOPED_TRACE(zone);
    const LocalTimeZone local(zone);
    const auto at = [](int day, int hour, int minute) {
      return static_cast<double>(
          QDateTime(QDate(2026, 5, day), QTime(hour, minute), Qt::LocalTime).toSecsSinceEpoch());
    };
    const Messages messages = {RowMessage("m1", at(10, 23, 50)), RowMessage("m2", at(11, 0, 10)),
                               RowMessage("m3", at(11, 9, 0))};
    rows_->show(messages);
    EXPECT_EQ(Ids(), "H m1 H m2 m3") << "read from the cache";
    rows_->show({});
    for (auto each = messages.rbegin(); each != messages.rend(); ++each) rows_->append(*each);
    ASSERT_TRUE(AllArrived());
    EXPECT_EQ(Ids(), "H m1 H m2 m3") << "arrived newest first";
    EXPECT_EQ(rows_->rows()[2]->date(), at(11, 0, 10));
  }
}

TEST_F(ChatRowsTest, ASendShowsOnceAndItsEchoOrFailureUpdatesThatRow) {
  rows_->show({RowMessage("m1", DayHour(1, 9))});
  recorder_.events.clear();

  rows_->appendSending(SendingRow("k1", DayHour(1, 10)));
  ASSERT_TRUE(AllArrived());
  ASSERT_EQ(Ids(), "H m1 ");
  EXPECT_TRUE(rows_->rows()[2]->statusProgressIndicator()->isAnimating());
  rows_->append(RowMessage("a1", DayHour(1, 11)));
  ASSERT_TRUE(AllArrived());

  rows_->sendDidSucceed(EchoRow("k1", "srv1", DayHour(1, 10)));
  EXPECT_EQ(Ids(), "H m1 srv1 a1") << "in place, once";
  EXPECT_EQ(rows_->messages()[1]->messageID(), "srv1");
  EXPECT_FALSE(rows_->rows()[2]->statusProgressIndicator()->isAnimating());

  rows_->appendSending(SendingRow("k2", DayHour(1, 12)));
  ASSERT_TRUE(AllArrived());
  const auto sent = rows_->rows()[4];
  rows_->sendDidFail("k2");
  EXPECT_EQ(rows_->rows()[4], sent);
  EXPECT_EQ(sent->status(), BXCChatRowStatusFailed);
  // Its echo comes after all: the failed row becomes the server's copy.
  rows_->sendDidSucceed(EchoRow("k2", "srv2", DayHour(1, 12)));
  EXPECT_EQ(Ids(), "H m1 srv1 a1 srv2") << "in place, once";
  EXPECT_NE(rows_->rows()[4]->status(), BXCChatRowStatusFailed);

  // An echo before the row was made: the row is made from the echo.
  rows_->appendSending(SendingRow("k3", DayHour(1, 13)));
  rows_->sendDidSucceed(EchoRow("k3", "srv3", DayHour(1, 13)));
  ASSERT_TRUE(AllArrived());
  EXPECT_EQ(Ids(), "H m1 srv1 a1 srv2 srv3");
  EXPECT_EQ(recorder_.events, (std::vector<std::string>{"append 1", "append 1", "changed 2",
                                                        "append 1", "changed 4", "append 1"}));
  EXPECT_EQ(rows_->cacheLoads(), 0);

  // A row read from the cache, of a send an earlier run made: its echo
  // takes it by its local id.
  rows_->append(EchoRow("k4", "local_k4", DayHour(1, 14)));
  ASSERT_TRUE(AllArrived());
  rows_->sendDidSucceed(EchoRow("k4", "srv4", DayHour(1, 14)));
  EXPECT_EQ(Ids(), "H m1 srv1 a1 srv2 srv3 srv4");
  ExpectAsRebuilt();

  // Another one read as sending fails: its cached row, failed, takes it.
  auto held = EchoRow("k5", "local_k5", DayHour(1, 15));
  held->setState(BXCMessageStateSending);
  rows_->append(held);
  ASSERT_TRUE(AllArrived());
  auto failed = EchoRow("k5", "local_k5", DayHour(1, 15));
  failed->setState(BXCMessageStateFailed);
  rows_->heldSendDidFail(failed);
  EXPECT_EQ(Ids(), "H m1 srv1 a1 srv2 srv3 srv4 local_k5");
  EXPECT_EQ(rows_->rows().back()->status(), BXCChatRowStatusFailed);
  EXPECT_EQ(rows_->messages().back(), failed);
  ExpectAsRebuilt();
}

// Whatever came before (older pages, arrivals, sends and their echoes), an
// older page adds exactly its messages not shown yet, each once.
TEST_F(ChatRowsTest, AnOlderPageAddsWhatIsNotShownWhateverCameBefore) {
  const auto shownIDs = [this] {
    std::multiset<std::string> ids;
    for (const auto& message : rows_->messages()) ids.insert(message->messageID());
    return ids;
  };
  SeededDraw draw(20261217);
  for (int round = 0; round < 20; ++round) {
    rows_->reopen();
    rows_->show({RowMessage("m0", DayHour(10, 9))});
    std::vector<std::string> used = {"m0"};
    double older = DayHour(9, 23);
    for (int step = 0; step < 30; ++step) {
      const std::string n = std::to_string(round) + "." + std::to_string(step);
      const int choice = draw.Below(4);
      if (choice == 0) {
        rows_->append(RowMessage("a" + n, DayHour(11, 9)));
        used.push_back("a" + n);
      } else if (choice == 1) {
        rows_->appendSending(SendingRow("k" + n, DayHour(11, 10)));
        rows_->sendDidSucceed(EchoRow("k" + n, "s" + n, DayHour(11, 10)));
        used.push_back("s" + n);
      } else {
        ChatRows::Messages page;
        const int size = 1 + draw.Below(4);
        for (int i = 0; i < size; ++i) {
          const std::string id =
              draw.Below(2) == 0 ? draw.Pick(used) : "o" + n + "." + std::to_string(i);
          page.push_back(RowMessage(id, older -= 60));
        }
        std::multiset<std::string> expected = shownIDs();
        std::set<std::string> seen(expected.begin(), expected.end());
        for (const auto& message : page) {
          if (seen.insert(message->messageID()).second) {
            expected.insert(message->messageID());
            used.push_back(message->messageID());
          }
        }
        rows_->mergeOlderPage(page);
        ASSERT_EQ(shownIDs(), expected) << "round " << round << " step " << step;
      }
    }
  }
}

// Messages as the wire may bring them: every sender and content number the
// kinds know, unknown and extreme ones, files that are and are not
// recordings, ids with paths, JSON that does not read, empty bodies.
std::shared_ptr<BXCMessage> GeneratedMessage(std::mt19937& random, int n, double createdAt) {
  const auto pick = [&random](const auto& values) {
    return values[std::uniform_int_distribution<size_t>(0, std::size(values) - 1)(random)];
  };
  const auto anyNumber = [&random] {
    return std::uniform_int_distribution<int32_t>(std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max())(random);
  };
  const int32_t senders[] = {0, 1, 2, 3, 4, -1, anyNumber()};
  const int32_t contents[] = {-1,
                              0,
                              1,
                              2,
                              3,
                              4,
                              6,
                              7,
                              8,
                              12,
                              14,
                              22,
                              31,
                              33,
                              33,
                              40,
                              std::numeric_limits<int32_t>::max(),
                              std::numeric_limits<int32_t>::min(),
                              anyNumber()};
  const char* const entities[] = {
      "null",
      "",
      "{",
      R"({"_id": "v1", "addition": {"duration": 3}})",
      R"({"_id": "v2", "ext": "amr"})",
      R"({"_id": "a/v1"})",
      R"({"_id": "..", "addition": {"duration": 3}})",
      R"({"_id": 7})",
      R"({"_id": "v3", "ext": "png"})",
      R"({"_id": "f1", "name": "plan.pdf", "type": 6, "addition": {"ext": "pdf"}})",
      R"({"_id": "s1", "name": "a|b", "type": 8})",
  };
  const char* const texts[] = {"", "hi", "[@u1|Ann]", "|", "\u202e!", "<b>x</b>"};
  auto message = RowMessage("g" + std::to_string(n), createdAt, pick(texts));
  message->setFromType(static_cast<BXCMessageFromType>(pick(senders)));
  message->setContentType(static_cast<BXCMessageContentType>(pick(contents)));
  message->setEntityJSON(pick(entities));
  return message;
}

// Whatever a message holds, the rows made as it arrives and as the pane is
// read again show it as the one kind decided for it, or leave it out both
// times; only a voice row holds a voice bubble.
TEST_F(ChatRowsTest, ArrivalsAndRebuildsShowEachMessageAsItsDecidedKind) {
  std::mt19937 random(20261216);
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    rows_->show({});
    std::vector<std::string> expected;
    for (int n = 0; n < 40; ++n) {
      auto message = GeneratedMessage(random, round * 40 + n, DayHour(1 + n / 15, 9));
      const BXCMessageRowKind kind = message->rowKind();
      if (kind != BXCMessageRowKindNone) {
        expected.push_back(message->messageID() + ":" + std::to_string(static_cast<int>(kind)));
      }
      rows_->append(message);
    }
    ASSERT_TRUE(WaitFor([this] { return !rows_->hasArrivalsToShow(); }));
    const auto shown = [this] {
      std::vector<std::string> rows;
      for (const auto& row : rows_->rows()) {
        if (row->isSectionHeader()) continue;
        EXPECT_EQ(row->rowKind(), row->message()->rowKind()) << row->message()->messageID();
        rows.push_back(row->message()->messageID() + ":" +
                       std::to_string(static_cast<int>(row->rowKind())));
      }
      return rows;
    };
    EXPECT_EQ(shown(), expected) << "as they arrived";
    std::vector<bool> headers;
    for (const auto& row : rows_->rows()) headers.push_back(row->isSectionHeader());
    for (const auto& row : rows_->rows()) {
      const BXCMessageRowKind kind = row->rowKind();
      if (kind != BXCMessageRowKindVoice && kind != BXCMessageRowKindUnsupported) continue;
      const bool bubble = dynamic_cast<BXKChatVoiceMessageView*>(row->view()) != nullptr;
      EXPECT_EQ(bubble, kind == BXCMessageRowKindVoice) << row->message()->messageID();
    }
    rows_->rebuild();
    EXPECT_EQ(shown(), expected) << "read again";
    std::vector<bool> rebuiltHeaders;
    for (const auto& row : rows_->rows()) rebuiltHeaders.push_back(row->isSectionHeader());
    EXPECT_EQ(rebuiltHeaders, headers) << "the same day headers";
  }
}

// Seeded sequences of arrivals of any kind and time, ids new or already
// shown (shown, or still to be made into rows), and sends whose echo may
// carry an id already shown: each id keeps one message, the last that came
// with it, and the rows are the rows a rebuild makes of them.
TEST_F(ChatRowsTest, AnIdThatComesAgainKeepsOneRowOfItsLastCopy) {
  std::mt19937 random(20261217);
  SeededDraw draw(20261217);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    rows_->show({});
    std::map<std::string, std::shared_ptr<BXCMessage>> last;
    std::vector<std::string> used;
    for (int step = 0; step < 30; ++step) {
      const int n = round * 100 + step;
      const double at = DayHour(1 + draw.Below(3), 8 + draw.Below(3));
      const bool again = !used.empty() && draw.Below(2) == 0;
      const std::string id = again ? draw.Pick(used) : "g" + std::to_string(n);
      if (draw.Below(4) == 0) {
        const std::string client = "k" + std::to_string(n);
        rows_->appendSending(SendingRow(client, at));
        if (draw.Below(2) == 0) {
          ASSERT_TRUE(WaitFor([this] { return !rows_->hasArrivalsToShow(); }));
        }
        auto echo = EchoRow(client, id, at + draw.Below(2) * 3600);
        rows_->sendDidSucceed(echo);
        last[id] = echo;
      } else {
        auto message = GeneratedMessage(random, n, at);
        message->setMessageID(id);
        rows_->append(message);
        last[id] = message;
      }
      if (!again) used.push_back(id);
      if (draw.Below(3) == 0) {
        ASSERT_TRUE(WaitFor([this] { return !rows_->hasArrivalsToShow(); }));
      }
    }
    ASSERT_TRUE(WaitFor([this] { return !rows_->hasArrivalsToShow(); }));
    std::map<std::string, std::shared_ptr<BXCMessage>> shown;
    for (const auto& message : rows_->messages()) {
      EXPECT_TRUE(shown.emplace(message->messageID(), message).second)
          << message->messageID() << " twice";
    }
    EXPECT_EQ(shown, last);
    std::set<std::string> rowIds;
    for (const auto& row : rows_->rows()) {
      if (row->isSectionHeader()) continue;
      EXPECT_TRUE(rowIds.insert(row->message()->messageID()).second)
          << row->message()->messageID() << " has two rows";
      EXPECT_EQ(row->message(), last[row->message()->messageID()]);
    }
    ExpectAsRebuilt();
  }
}

}  // namespace
}  // namespace brixo::test
