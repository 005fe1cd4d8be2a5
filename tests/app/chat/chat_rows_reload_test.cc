#include <gtest/gtest.h>
#include <time.h>

#include <QDateTime>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/chat/BXKChatData.h"
#include "app/chat/ChatDateCellView.h"
#include "app/chat/ChatViewController.h"
#include "app/kit/Views/BXKTableView.h"
#include "cocoa/Chat/BXCChatManager.h"
#include "cocoa/Chat/BXCMessage.h"
#include "tests/app/support/chat_pane_fixture.h"
#include "tests/app/support/local_time_zone.h"

namespace brixo::test {
namespace {

using ShownRows = std::vector<std::pair<std::string, double>>;

constexpr double kInt64Max = 9223372036854775807.0;
constexpr double kInt64Min = -9223372036854775808.0;

// Zones whose days part from UTC's: behind it, ahead of it by a part of an
// hour, with daylight saving, a whole day ahead, and one whose clocks go
// back over midnight, so that its days repeat.
constexpr std::array<const char*, 5> kZones = {
    "UTC0", "<-11>11", "IST-5:30", "PST8PDT,M3.2.0,M11.1.0", "<-03>3<-02>,M10.3.0/0,M2.3.0/0:30"};

// The last zone's clocks go back from 00:30 to 23:30 at this moment.
constexpr double kClocksBack = 1803177000;  // 2027-02-21 02:30 UTC

// The local calendar day as the C library has it, within the years it knows.
std::optional<std::array<int, 3>> LibcDay(double seconds) {
  if (std::abs(seconds) > 1e11) return std::nullopt;
  const time_t time = static_cast<time_t>(seconds);
  tm local{};
  if (!localtime_r(&time, &local)) return std::nullopt;
  return std::array<int, 3>{local.tm_year, local.tm_mon, local.tm_mday};
}

// Times a message can hold: before 1970, the epoch, the ends of 32 and 53
// bits and of 64, a year either way, local midnights, the hour a zone's
// clocks go back, any time of a week around now, and times already used.
double AnyTime(std::mt19937_64& random, const std::vector<double>& used) {
  const auto below = [&random](size_t n) {
    return std::uniform_int_distribution<size_t>(0, n - 1)(random);
  };
  const double now = static_cast<double>(QDateTime::currentSecsSinceEpoch());
  const double midnight = static_cast<double>(
      QDateTime(QDate::currentDate(), QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch());
  const double year = 366.0 * 86400;
  const double special[] = {kInt64Min,
                            -1e12,
                            -86400.0 * 365 * 30,
                            -1,
                            0,
                            1,
                            2147483647.0,
                            2147483648.0,
                            9007199254740992.0,
                            kInt64Max,
                            now + year,
                            now - year,
                            midnight - 1,
                            midnight,
                            midnight + 86400 - 1,
                            kClocksBack - 2400,
                            kClocksBack - 1200,
                            kClocksBack + 600,
                            kClocksBack + 2100};
  switch (below(4)) {
    case 0:
      if (!used.empty()) return used[below(used.size())];
      [[fallthrough]];
    case 1:
      return special[below(std::size(special))];
    default:
      return now + std::uniform_real_distribution<double>(-3.5 * 86400, 3.5 * 86400)(random);
  }
}

// Ids as the service gives them, of both lengths, so that a second's ties
// are ordered by them.
std::string AnyId(std::mt19937_64& random, int n) {
  if (std::uniform_int_distribution<int>(0, 1)(random) == 0) return "srv" + std::to_string(n);
  char hex[25];
  std::snprintf(hex, sizeof hex, "5733d0a12b7f4a00%08x", static_cast<unsigned>(n));
  return hex;
}

// Signed in as u1 with the channel c1 open in a chat pane.
class ChatRowsReloadTest : public ChatPaneTest {
 protected:
  void SetUp() override {
    ChatPaneTest::SetUp();
    if (HasFatalFailure()) return;
    FillCaches({{"users", {{{"uid", "u2"}, {"name", "ann"}, {"display_name", "Ann"}}}},
                {"channels", {{{"_id", "c1"}, {"name", "dev"}}}}});
    ShowChannel(QStringLiteral("c1"));
  }

  // A message of u2 in c1, kept in the cache, then heard live as the core
  // hands it on once it has kept it.
  void Arrive(const std::string& id, double createdAt) {
    auto message = BXCMessage::createTextMessageWithToChannel("c1", id, false);
    message->setMessageID(id);
    message->setFromID("c1");
    message->setCreatedAt(createdAt);
    message->setFromType(BXCMessageFromTypeUser);
    message->setUid("u2");
    message->setContentType(BXCMessageContentTypeText);
    BXCChatManager::sharedManager()->saveMessageToCache(*message);
    chat_->didReceiveChannelMessage(message);
  }

  size_t MessageRows() const {
    size_t count = 0;
    for (const auto& row : chat_->chatDatas()) count += row->isSectionHeader() ? 0 : 1;
    return count;
  }

  // Each row as its message id (or "H" for a day header) and date.
  ShownRows Rows() const {
    ShownRows rows;
    for (const auto& row : chat_->chatDatas()) {
      rows.emplace_back(row->isSectionHeader() ? "H" : row->message()->messageID(), row->date());
    }
    return rows;
  }

  // The table was told of every row as it went in: it has as many, each as
  // high as its row.
  void ExpectTableInStep() const {
    BXKTableView& table = *chat_->chatTableView();
    const auto& rows = chat_->chatDatas();
    ASSERT_EQ(table.numberOfRows(), static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
      const int height = rows[i]->isSectionHeader() ? 40 : rows[i]->view()->height() + 25;
      EXPECT_EQ(table.rectOfRow(static_cast<int>(i)).height(), height) << i;
    }
  }

  // A header before each row whose local day is not the row before's.
  static void ExpectHeadersAtLocalDays(const ShownRows& rows) {
    for (size_t i = 1; i < rows.size(); ++i) {
      if (rows[i].first == "H") continue;
      size_t previous = i - 1;
      const bool header = rows[previous].first == "H";
      if (header && previous == 0) continue;
      if (header) --previous;
      const auto day = LibcDay(rows[i].second);
      const auto dayBefore = LibcDay(rows[previous].second);
      if (!day || !dayBefore) continue;
      EXPECT_EQ(header, *day != *dayBefore) << rows[previous].first << " then " << rows[i].first;
    }
  }
};

// Seeded sequences of arrivals of any time, in any order, in each zone: the
// live rows are the rows the conversation shows when read again from the
// cache, in order and under the same day headers, and those fall at the
// user's local midnights.
TEST_F(ChatRowsReloadTest, LiveRowsAreTheRowsAReloadBuildsForAnyTimesInAnyOrder) {
  constexpr int kRounds = 4;
  // One window: a reload shows the newest 20.
  constexpr int kArrivals = 20;
  std::mt19937_64 random(20261217);
  int n = 0;
  for (const char* zone : kZones) {
    const LocalTimeZone local(zone);
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE(std::string(zone) + " round " + std::to_string(round));
      BXCChatManager::sharedManager()->deleteMessagesFromCacheByChannelID(
          "c1", -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity());
      chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
      ASSERT_TRUE(chat_->chatDatas().empty());
      std::vector<double> used;
      for (int i = 0; i < kArrivals; ++i) {
        used.push_back(AnyTime(random, used));
        Arrive(AnyId(random, ++n), used.back());
      }
      ASSERT_TRUE(WaitFor([this] { return MessageRows() == kArrivals; }));
      ExpectTableInStep();
      const ShownRows live = Rows();
      ExpectHeadersAtLocalDays(live);

      chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
      EXPECT_EQ(MessageRows(), static_cast<size_t>(kArrivals)) << "every stored time is shown";
      EXPECT_EQ(Rows(), live);
      if (HasFailure()) return;
    }
  }
}

// A time past every calendar comes over the wire (a <tstamp> of 10^19
// seconds is kept as the largest 64-bit time): its row shows under a day
// header that names a day, as it arrives and when read again.
TEST_F(ChatRowsReloadTest, ATimePastEveryCalendarShowsLiveAndWhenReadAgain) {
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
  const std::string domain = service().domain();
  for (const auto& [id, stamp] :
       {std::pair<std::string, std::string>{"w1", "0.000"}, {"w2", "10000000000000000000.000"}}) {
    const std::string xml = "<message type='groupchat' id='" + id + "' from='c1@channel." + domain +
                            "/u2' to='u1@" + domain +
                            "'><body>far</body><bx_tt>1</bx_tt><bx_sid/><bx_type>1</bx_type>"
                            "<bx_ft>1</bx_ft><tstamp>" +
                            stamp + "</tstamp></message>";
    ASSERT_EQ(json::Int32(service().Command({{"op", "send"}, {"to", "u1"}, {"xml", xml}}), "count"),
              1);
  }
  ASSERT_TRUE(WaitFor([this] { return MessageRows() == 2; }));
  const ShownRows live = Rows();
  EXPECT_EQ(live, (ShownRows{{"H", 0}, {"w1", 0}, {"H", kInt64Max}, {"w2", kInt64Max}}));
  ExpectTableInStep();
  auto* const header =
      dynamic_cast<ChatDateCellView*>(chat_->chatTableView()->rowViewAtRow(2, true));
  ASSERT_NE(header, nullptr);
  EXPECT_TRUE(header->dateLabel()->text().contains(QStringLiteral("292278994")))
      << header->dateLabel()->text().toStdString();
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
  EXPECT_EQ(Rows(), live);
}

// A row as a reader tells rows apart: message id (or "H" for a day header),
// date, kind and text.
using ArrivalRow = std::tuple<std::string, double, uint64_t, std::string>;

// One arrival over XMPP: no time leaves out the "tstamp" element.
struct Arrival {
  Arrival(std::string id, uint64_t contentType, std::string text, std::optional<double> createdAt,
          std::string entity = "")
      : id(std::move(id)),
        contentType(contentType),
        text(std::move(text)),
        createdAt(createdAt),
        entity(std::move(entity)) {}
  std::string id;
  uint64_t contentType;
  std::string text;
  std::optional<double> createdAt;
  std::string entity;
};

const char kPicture[] = R"({"_id":"p1","name":"sun.png","ext":"png","type":5})";
const char kFile[] = R"({"_id":"f1","name":"notes.txt","ext":"txt","type":6})";
// The service has the first recording; the second one it cannot give.
const char kVoice[] = R"({"_id":"v1","addition":{"duration":3}})";
const char kVoiceMissing[] = R"({"_id":"v404","addition":{"duration":2}})";

// Signed in as u1, #dev (c1) open, holding two cached messages of u2: m1
// three hours ago and m2, the newest, an hour ago.
class ChatArrivalsTest : public ChatRowsReloadTest {
 protected:
  void OpenWithCachedRows() {
    const auto chat = BXCChatManager::sharedManager();
    chat->deleteMessagesFromCacheByChannelID("c1", -std::numeric_limits<double>::infinity(),
                                             std::numeric_limits<double>::infinity());
    for (const auto& [id, at] : {std::pair{"m1", now_ - 3 * 3600}, std::pair{"m2", newest_}}) {
      auto message = BXCMessage::createTextMessageWithToChannel("c1", id, false);
      message->setMessageID(id);
      message->setCreatedAt(at);
      message->setFromType(BXCMessageFromTypeUser);
      message->setUid("u2");
      message->setContentType(BXCMessageContentTypeText);
      chat->saveMessageToCache(*message);
    }
    chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
  }

  void Inject(const Arrival& arrival) {
    std::string xml = "<message type='groupchat' id='" + arrival.id + "' from='c1@channel." +
                      service().domain() + "/u2' to='u1@" + service().domain() + "'><body>" +
                      arrival.text + "</body><bx_tt>1</bx_tt><bx_sid/><bx_type>" +
                      std::to_string(arrival.contentType) + "</bx_type><bx_ft>1</bx_ft>";
    if (!arrival.entity.empty()) xml += "<bx_entity>" + arrival.entity + "</bx_entity>";
    if (arrival.createdAt) {
      xml +=
          "<tstamp>" + std::to_string(static_cast<long long>(*arrival.createdAt)) + ".000</tstamp>";
    }
    xml += "</message>";
    ASSERT_GE(json::Int32(service().Command({{"op", "send"}, {"to", "u1"}, {"xml", xml}}), "count"),
              1);
  }

  std::vector<ArrivalRow> ArrivalRows() const {
    std::vector<ArrivalRow> rows;
    for (const auto& row : chat_->chatDatas()) {
      if (row->isSectionHeader()) {
        rows.emplace_back("H", row->date(), uint64_t{0}, "");
      } else {
        const auto& message = *row->message();
        rows.emplace_back(message.messageID(), row->date(),
                          static_cast<uint64_t>(message.contentType()), message.text());
      }
    }
    return rows;
  }

  std::vector<std::string> MessageIds() const {
    std::vector<std::string> ids;
    for (const auto& row : ArrivalRows()) {
      if (std::get<0>(row) != "H") ids.push_back(std::get<0>(row));
    }
    return ids;
  }

  // A voice message waits for its file, and messages of other ids do not
  // wait for it: the rows are complete once they are the ones expected,
  // the repeated one with its last text.
  bool Shown(const std::vector<std::string>& ids, const char* repeatedText) const {
    return WaitFor([&] {
      if (MessageIds() != ids) return false;
      if (!repeatedText) return true;
      for (const ArrivalRow& row : ArrivalRows()) {
        const std::string& id = std::get<0>(row);
        if ((id == "x1" || id == "m1") && std::get<3>(row) == repeatedText) return true;
      }
      return false;
    });
  }

  const double now_ = static_cast<double>(QDateTime::currentSecsSinceEpoch());
  const double newest_ = now_ - 3600;
};

// Each case's arrivals, then a last one at the present: one row per message,
// the last copy of each, in the order and under the day headers a reload of
// the conversation gives.
TEST_F(ChatArrivalsTest, ArrivalsShowOneRowEachWhereAReloadPutsThem) {
  ASSERT_TRUE(json::Bool(service().Command({{"op", "route"},
                                            {"method", "GET"},
                                            {"path", "/entities/v1"},
                                            {"status", 200},
                                            {"raw", "#!AMR\n<frames>"}}),
                         "ok"));
  const double halfHourAgo = now_ - 1800;
  const struct {
    const char* name;
    std::vector<Arrival> arrivals;
    std::vector<std::string> ids;
    // The text the row of id x1 (or of m1) shows, when one of the arrivals repeats it.
    const char* repeatedText;
  } cases[] = {
      {"the same id twice",
       {{"x1", 1, "first", halfHourAgo}, {"x1", 1, "second", halfHourAgo}},
       {"m1", "m2", "x1"},
       "second"},
      {"the same id twice, the second copy two hours earlier",
       {{"x1", 1, "first", halfHourAgo}, {"x1", 1, "second", now_ - 7200}},
       {"m1", "x1", "m2"},
       "second"},
      {"the id of a cached row", {{"m1", 1, "edited", now_ - 3 * 3600}}, {"m1", "m2"}, "edited"},
      {"a picture twice",
       {{"x1", 5, "a", halfHourAgo, kPicture}, {"x1", 5, "b", halfHourAgo, kPicture}},
       {"m1", "m2", "x1"},
       "b"},
      {"a file twice",
       {{"x1", 6, "a", halfHourAgo, kFile}, {"x1", 6, "b", halfHourAgo, kFile}},
       {"m1", "m2", "x1"},
       "b"},
      {"a voice message twice",
       {{"x1", 33, "a", halfHourAgo, kVoice}, {"x1", 33, "b", halfHourAgo, kVoice}},
       {"m1", "m2", "x1"},
       "b"},
      {"a voice message whose file cannot be had, twice",
       {{"x1", 33, "a", halfHourAgo, kVoiceMissing}, {"x1", 33, "b", halfHourAgo, kVoiceMissing}},
       {"m1", "m2", "x1"},
       "b"},
      {"a voice message, then a text of its id",
       {{"x1", 33, "voice", halfHourAgo, kVoiceMissing}, {"x1", 1, "text", halfHourAgo}},
       {"m1", "m2", "x1"},
       "text"},
      {"a text, then a voice message of its id",
       {{"x1", 1, "text", halfHourAgo}, {"x1", 33, "voice", halfHourAgo, kVoice}},
       {"m1", "m2", "x1"},
       "voice"},
      {"a kind not supported, then a text of its id",
       {{"x1", 99, "unknown", halfHourAgo}, {"x1", 1, "text", halfHourAgo}},
       {"m1", "m2", "x1"},
       "text"},
      {"a text, then a kind not supported of its id",
       {{"x1", 1, "text", halfHourAgo}, {"x1", 99, "unknown", halfHourAgo}},
       {"m1", "m2", "x1"},
       nullptr},
      {"no time", {{"x1", 1, "untimed", std::nullopt}}, {"m1", "m2", "x1"}, nullptr},
      {"an hour before the newest row",
       {{"x1", 1, "earlier", newest_ - 3600}},
       {"m1", "x1", "m2"},
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenWithCachedRows();
    ASSERT_EQ(MessageIds(), (std::vector<std::string>{"m1", "m2"}));
    const double before = static_cast<double>(QDateTime::currentSecsSinceEpoch());
    for (const Arrival& arrival : c.arrivals) Inject(arrival);
    Inject({"last", 1, "last", now_ + 60});
    std::vector<std::string> ids = c.ids;
    ids.push_back("last");
    EXPECT_TRUE(Shown(ids, c.repeatedText)) << "the rows expected never showed";
    const double after = static_cast<double>(QDateTime::currentSecsSinceEpoch());
    const std::vector<ArrivalRow> live = ArrivalRows();
    EXPECT_EQ(MessageIds(), ids);
    std::map<std::string, ArrivalRow> byId;
    for (const ArrivalRow& row : live) byId[std::get<0>(row)] = row;
    if (c.repeatedText) {
      const std::string repeated = byId.count("x1") ? "x1" : "m1";
      EXPECT_EQ(std::get<3>(byId[repeated]), c.repeatedText);
    }
    if (!c.arrivals.front().createdAt) {
      // Filed when it came, not at 1970's start.
      EXPECT_GE(std::get<1>(byId["x1"]), before);
      EXPECT_LE(std::get<1>(byId["x1"]), after);
    }

    chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
    EXPECT_EQ(ArrivalRows(), live) << "the rows a reload builds";
  }
}

}  // namespace
}  // namespace brixo::test
