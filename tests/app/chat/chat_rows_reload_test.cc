#include <gtest/gtest.h>
#include <time.h>

#include <QDateTime>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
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

}  // namespace
}  // namespace brixo::test
