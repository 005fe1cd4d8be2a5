/*
 * Checks how a Service takes its fields from JSON text, which id it prefers, and how it reports
 * text that cannot be parsed.
 */
#include "core/service/service.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"

namespace brixo {
namespace {

// An addition_id that is empty or a number falls back to service_id. With neither present, loading
// still succeeds and the earlier id "old" is overwritten with an empty one.
TEST(ServiceTest, AdditionIdWinsWhenItIsANonEmptyText) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"addition_id": "a1", "service_id": "s1"})", "a1"},
      {R"({"addition_id": "", "service_id": "s1"})", "s1"},
      {R"({"addition_id": 7, "service_id": "s1"})", "s1"},
      {R"({"service_id": "s1"})", "s1"},
      {R"({"addition_id": "a1"})", "a1"},
      {R"({})", ""}};
  for (const auto& [text, id] : cases) {
    Service service("old", "old.png", "Old");
    ASSERT_TRUE(service.InitWithJsonOrDie(text)) << text;
    EXPECT_EQ(service.id(), id) << text;
  }
}

TEST(ServiceTest, ReadsTheRestAndIsNeverWrittenBack) {
  Service service("s0", "a.png", "A");
  EXPECT_EQ(service.type(), 0);
  ASSERT_TRUE(service.InitWithJsonOrDie(
      R"({"service_id": "s1", "avatar": "bot.png", "display_name": "Build bot", "type": 3})"));
  EXPECT_EQ(service.avatar(), "bot.png");
  EXPECT_EQ(service.display_name(), "Build bot");
  EXPECT_EQ(service.type(), 3);
  EXPECT_EQ(service.ToJson(), "Unsupported yet");
}

TEST(ServiceTest, BrokenTextLogsAndPrintsOneLine) {
  Service service("s0", "a.png", "A");
  const test::LogCapture log;
  testing::internal::CaptureStdout();
  // Despite its name the method returns false and the process goes on.
  EXPECT_FALSE(service.InitWithJsonOrDie("{oops"));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(log.OneErrorStartingWith("Service InitWithJson died with error "));
  EXPECT_EQ(out.rfind("Service InitWithJson died with error", 0), 0u) << out;
  // The only newline is the last character. Empty output would pass this line too, since npos
  // equals 0 - 1, so the prefix check above is needed.
  EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
  EXPECT_EQ(service.id(), "s0");
}

}  // namespace
}  // namespace brixo
