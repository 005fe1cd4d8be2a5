#include "core/xmpp/memory_cache.h"

namespace brixo {

MemoryCache* MemoryCache::SharedCache() {
  // Never destroyed: the receive thread may still count while the process exits.
  static MemoryCache* const cache = new MemoryCache();
  return cache;
}

void MemoryCache::SetNumUnread(const std::string& channel_id, uint32_t shown, uint32_t all) {
  const std::lock_guard<std::mutex> lock(mutex_);
  num_unread_[channel_id] = _NumUnread{shown, all};
}

uint64_t MemoryCache::NumUnread(const std::string& channel_id) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto found = num_unread_.find(channel_id);
  return found == num_unread_.end() ? 0 : Pack(found->second.shown, found->second.all);
}

uint64_t MemoryCache::CountNumUnread() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  uint32_t shown = 0;
  uint32_t all = 0;
  for (const auto& [channel_id, pair] : num_unread_) {
    shown += pair.shown;
    all += pair.all;
  }
  return Pack(shown, all);
}

std::string MemoryCache::FirstChannelHasUnreadMessage() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [channel_id, pair] : num_unread_) {
    if (pair.shown != 0) return channel_id;
  }
  return "";
}

uint64_t MemoryCache::Pack(uint32_t shown, uint32_t all) {
  return (static_cast<uint64_t>(all) << 32) + shown;
}

}  // namespace brixo
