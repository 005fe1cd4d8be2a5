/*
 * Draws long runs of waits from one ReconnectBackoff and checks their bounds, the restart after
 * Reset, and that the same step gives differing waits from run to run.
 */
#include "core/xmpp/reconnect_backoff.h"

#include <gtest/gtest.h>

#include <set>

namespace brixo {
namespace {

using std::chrono::milliseconds;

TEST(ReconnectBackoffTest, WaitsDoubleUpToTheLongestWithJitterAndStartOverAfterAReset) {
  ReconnectBackoff backoff;
  const milliseconds first(1000);
  const milliseconds longest(60000);
  // Spans 1, 2, 4, ... 32 s, then 60 s for good.
  const int64_t spans[] = {1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000};
  // The second round expects 1000 again, which holds only if Reset took the span back from 60000.
  for (int round = 0; round < 2; ++round) {
    for (const int64_t span : spans) {
      const int64_t wait = backoff.Next(first, longest).count();
      // For a span of 8000 the wait must lie between 4000 and 8000.
      EXPECT_GE(wait, span / 2) << span;
      EXPECT_LE(wait, span) << span;
    }
    backoff.Reset();
  }
  for (int i = 0; i < 100; ++i) backoff.Next(first, longest);
  EXPECT_LE(backoff.Next(first, longest), longest);
}

TEST(ReconnectBackoffTest, WaitsVary) {
  ReconnectBackoff backoff;
  std::set<int64_t> waits;
  for (int i = 0; i < 20; ++i) {
    // Seven calls use up the spans 1000 to 60000, so the eighth is drawn from a span of 60000.
    for (int step = 0; step < 7; ++step) backoff.Next(milliseconds(1000), milliseconds(60000));
    waits.insert(backoff.Next(milliseconds(1000), milliseconds(60000)).count());
    backoff.Reset();
  }
  EXPECT_GT(waits.size(), 1u);
}

}  // namespace
}  // namespace brixo
