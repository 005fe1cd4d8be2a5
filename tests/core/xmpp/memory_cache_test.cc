/*
 * Checks the unread counts kept for each channel and their sums, packed as total in the high 32
 * bits and shown in the low 32.
 */
#include "core/xmpp/memory_cache.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace brixo {
namespace {

// The cache is process-wide and has no clear: tests use their own ids and
// compare sums with those taken before.

// What the sums grew by, each half modulo 2^32.
uint64_t Growth(uint64_t before, uint64_t after) {
  // Each half is subtracted on its own in 32 bits, so a wrapped low half does not borrow from the
  // high one.
  const auto shown = static_cast<uint32_t>(after) - static_cast<uint32_t>(before);
  const auto all = static_cast<uint32_t>(after >> 32) - static_cast<uint32_t>(before >> 32);
  return (static_cast<uint64_t>(all) << 32) + shown;
}

TEST(MemoryCacheTest, PacksTotalHighAndShownLow) {
  MemoryCache* cache = MemoryCache::SharedCache();
  EXPECT_EQ(cache, MemoryCache::SharedCache());
  EXPECT_EQ(cache->NumUnread("never-seen"), 0u);
  cache->SetNumUnread("c1", 2, 7);
  EXPECT_EQ(cache->NumUnread("c1"), (7ull << 32) + 2);
  cache->SetNumUnread("c1", 0, 1);
  EXPECT_EQ(cache->NumUnread("c1"), 1ull << 32);
}

TEST(MemoryCacheTest, FirstChannelIsTheLowestIdWithShownCount) {
  MemoryCache* cache = MemoryCache::SharedCache();
  // Needs every shown count left by earlier tests to be 0, as c1 is.
  EXPECT_EQ(cache->FirstChannelHasUnreadMessage(), "");
  cache->SetNumUnread("!a-only-total", 0, 9);
  EXPECT_EQ(cache->FirstChannelHasUnreadMessage(), "");
  // The exclamation mark sorts before letters and digits, which puts these ids ahead of those of
  // other tests.
  cache->SetNumUnread("!m", 1, 1);
  cache->SetNumUnread("!b", 3, 3);
  EXPECT_EQ(cache->FirstChannelHasUnreadMessage(), "!b");
  cache->SetNumUnread("!b", 0, 3);
  EXPECT_EQ(cache->FirstChannelHasUnreadMessage(), "!m");
}

TEST(MemoryCacheTest, SumsWrapAtThirtyTwoBits) {
  MemoryCache* cache = MemoryCache::SharedCache();
  const uint64_t before = cache->CountNumUnread();
  cache->SetNumUnread("w1", 0xFFFFFFFFu, 0xFFFFFFFFu);
  cache->SetNumUnread("w2", 2, 3);
  // 0xFFFFFFFF + 2 wraps to 1 shown and 0xFFFFFFFF + 3 to 2 in total, without a carry between the
  // halves.
  EXPECT_EQ(Growth(before, cache->CountNumUnread()), (2ull << 32) + 1);
}

TEST(MemoryCacheTest, ReceiveAndMainThreadsWriteAtOnce) {
  MemoryCache* cache = MemoryCache::SharedCache();
  const uint64_t before = cache->CountNumUnread();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([cache, t] {
      for (uint32_t i = 1; i <= 1000; ++i) {
        cache->SetNumUnread("t" + std::to_string(t) + "-" + std::to_string(i % 10), 1, i);
        cache->CountNumUnread();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Four threads write ten ids each with a shown count of 1, hence 40; the mask drops the totals.
  EXPECT_EQ(Growth(before, cache->CountNumUnread()) & 0xFFFFFFFFu, 40u);
}

}  // namespace
}  // namespace brixo
