#ifndef BRIXO_CORE_XMPP_MEMORY_CACHE_H_
#define BRIXO_CORE_XMPP_MEMORY_CACHE_H_

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace brixo {

// The unread pair of every conversation for this process. Written from the
// receive thread and the main thread, hence its own lock.
class MemoryCache {
 public:
  static MemoryCache* SharedCache();

  void SetNumUnread(const std::string& channel_id, uint32_t shown, uint32_t all);
  // (all << 32) + shown; 0 for a conversation never stored.
  uint64_t NumUnread(const std::string& channel_id) const;
  // Both sums packed the same way, each wrapping at 32 bits.
  uint64_t CountNumUnread() const;
  // The lowest conversation id with a shown count, or empty.
  std::string FirstChannelHasUnreadMessage() const;

 private:
  struct _NumUnread {
    uint32_t shown = 0;
    uint32_t all = 0;
  };

  MemoryCache() = default;

  static uint64_t Pack(uint32_t shown, uint32_t all);

  mutable std::mutex mutex_;
  std::map<std::string, _NumUnread> num_unread_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_XMPP_MEMORY_CACHE_H_
