#ifndef BRIXO_APP_KIT_BXK_IMAGE_MEMORY_CACHE_H_
#define BRIXO_APP_KIT_BXK_IMAGE_MEMORY_CACHE_H_

#include <QString>
#include <list>
#include <optional>
#include <unordered_map>
#include <utility>

#include "app/kit/BXKWebImage.h"

// Pictures decoded at the size they are drawn, kept while they fit a byte
// budget; the least recently used go first. Rows come and go as they
// scroll, and their avatars and thumbnails come back from here without a
// decode. Main thread only.
class BXKImageMemoryCache {
 public:
  static constexpr qint64 kDefaultByteBudget = 8 * 1024 * 1024;

  explicit BXKImageMemoryCache(qint64 byteBudget = kDefaultByteBudget) : budget_(byteBudget) {}

  std::optional<BXKWebImage> find(const QString& key);
  // A picture larger than the whole budget is not kept.
  void insert(const QString& key, const BXKWebImage& picture);
  void clear();
  qint64 bytes() const { return bytes_; }

 private:
  using Entry = std::pair<QString, BXKWebImage>;
  static qint64 costOf(const BXKWebImage& picture);
  void remove(std::list<Entry>::iterator entry);

  const qint64 budget_;
  qint64 bytes_ = 0;
  // Most recently used first.
  std::list<Entry> entries_;
  std::unordered_map<QString, std::list<Entry>::iterator> byKey_;
};

#endif  // BRIXO_APP_KIT_BXK_IMAGE_MEMORY_CACHE_H_
