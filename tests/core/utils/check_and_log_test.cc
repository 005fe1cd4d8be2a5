/*
 * Checks the three process-wide hooks: the check handler, the log sink and the clock source. Each
 * test installs its own function and takes it out again, because a hook left behind would act on
 * later tests and could refer to dead locals.
 */
#include <gtest/gtest.h>

#include "core/utils/check.h"
#include "core/utils/clock.h"
#include "core/utils/log.h"

namespace brixo {
namespace {

bool GuardedOperation(int value) {
  // BRIXO_CHECK yields the truth of its condition, so the caller itself decides how to leave after
  // a failure.
  if (!BRIXO_CHECK(value > 0)) return false;
  return true;
}

TEST(CheckTest, AFailedCheckReachesTheHandlerAndTheProcessGoesOn) {
  std::vector<CheckFailure> failures;
  const CheckHandler previous =
      SetCheckHandler([&](const CheckFailure& failure) { failures.push_back(failure); });
  EXPECT_TRUE(GuardedOperation(1));
  EXPECT_FALSE(GuardedOperation(-1));
  // Put back before the assertions: a failing ASSERT returns at once, and the handler refers to
  // the local vector.
  SetCheckHandler(previous);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].function, "GuardedOperation");
  EXPECT_NE(failures[0].file.find("check_and_log_test.cc"), std::string::npos);
  EXPECT_GT(failures[0].line, 0);
  EXPECT_EQ(failures[0].expression, "value > 0");
}

TEST(CheckTest, DefaultHandlerWritesOneLineToStderr) {
  testing::internal::CaptureStderr();
  EXPECT_FALSE(GuardedOperation(0));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("GuardedOperation"), std::string::npos);
  EXPECT_NE(err.find("value > 0"), std::string::npos);
}

TEST(LogTest, ASinkGetsFormattedLinesAndOutsideTextIsNeverAFormat) {
  std::vector<std::pair<LogLevel, std::string>> lines;
  const LogSink previous =
      SetLogSink([&](LogLevel level, const std::string& line) { lines.emplace_back(level, line); });
  const std::string outside = "%s%n%x";
  log("count %d", 3);
  // The outside text is passed as an argument to "%s", so its own "%s%n%x" must come out
  // unchanged.
  log_warning("%s", outside.c_str());
  log_error("User InitWithJson died with error %s", "bad");
  SetLogSink(previous);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::make_pair(LogLevel::kInfo, std::string("count 3")));
  EXPECT_EQ(lines[1], std::make_pair(LogLevel::kWarning, outside));
  EXPECT_EQ(lines[2].second, "User InitWithJson died with error bad");
}

TEST(LogTest, SilentWithoutSinkOrSwitch) {
  testing::internal::CaptureStderr();
  log_error("nobody hears %d", 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(ClockTest, TestsCanFixTheTime) {
  Clock::SetSource([] { return int64_t{1700000000123}; });
  EXPECT_EQ(Clock::NowMillis(), 1700000000123);
  // Milliseconds are cut to whole seconds: 1700000000123 gives 1700000000.
  EXPECT_EQ(Clock::NowSeconds(), 1700000000);
  // A null source brings back the real clock, which is past the fixed time.
  Clock::SetSource(nullptr);
  EXPECT_GT(Clock::NowSeconds(), 1700000000);
}

}  // namespace
}  // namespace brixo
