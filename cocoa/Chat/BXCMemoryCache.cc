#include "cocoa/Chat/BXCMemoryCache.h"

#include <limits>

BXCMemoryCache& BXCMemoryCache::sharedCache() {
  static BXCMemoryCache cache;
  return cache;
}

std::string BXCMemoryCache::messageIdentifier() {
  constexpr uint64_t kLast = std::numeric_limits<uint64_t>::max() - 1;
  if (messageCount_ >= kLast) messageCount_ = 0;
  ++messageCount_;
  return std::to_string(messageCount_);
}
