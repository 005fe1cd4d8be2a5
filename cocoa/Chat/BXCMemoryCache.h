#ifndef BRIXO_COCOA_CHAT_BXC_MEMORY_CACHE_H_
#define BRIXO_COCOA_CHAT_BXC_MEMORY_CACHE_H_

#include <cstdint>
#include <string>

// A process-wide counter of message identifiers; for use from one thread.
class BXCMemoryCache {
 public:
  // The one instance, made on first use.
  static BXCMemoryCache& sharedCache();

  BXCMemoryCache() = default;
  BXCMemoryCache(const BXCMemoryCache&) = delete;
  BXCMemoryCache& operator=(const BXCMemoryCache&) = delete;

  // "1", "2", ... up to 2^64 - 2, then "1" again.
  std::string messageIdentifier();

 private:
  uint64_t messageCount_ = 0;
};

#endif  // BRIXO_COCOA_CHAT_BXC_MEMORY_CACHE_H_
