/*
 * A least-recently-used cache made of a list in order of use and a map from key to list position;
 * bytes_ is the sum of the costs of the listed entries.
 */
#include "app/kit/BXKImageMemoryCache.h"

std::optional<BXKWebImage> BXKImageMemoryCache::find(const QString& key) {
  const auto found = byKey_.find(key);
  if (found == byKey_.end()) return std::nullopt;
  // splice relinks the node without copying it, so the iterator in the map stays valid.
  entries_.splice(entries_.begin(), entries_, found->second);
  return found->second->second;
}

void BXKImageMemoryCache::insert(const QString& key, const BXKWebImage& picture) {
  // The old entry goes even when the new picture is then refused.
  if (const auto known = byKey_.find(key); known != byKey_.end()) remove(known->second);
  const qint64 cost = costOf(picture);
  if (picture.image.isNull() || cost > budget_) return;
  while (!entries_.empty() && bytes_ + cost > budget_) remove(std::prev(entries_.end()));
  entries_.emplace_front(key, picture);
  byKey_[key] = entries_.begin();
  bytes_ += cost;
}

void BXKImageMemoryCache::clear() {
  entries_.clear();
  byKey_.clear();
  bytes_ = 0;
}

qint64 BXKImageMemoryCache::costOf(const BXKWebImage& picture) {
  return picture.image.sizeInBytes() + picture.animation.size();
}

void BXKImageMemoryCache::remove(std::list<Entry>::iterator entry) {
  bytes_ -= costOf(entry->second);
  byKey_.erase(entry->first);
  entries_.erase(entry);
}
