/*
 * Keeps a list of keys, each "@" plus a display name, with their tokens, and swaps the keys in a
 * text for them. Finding an entry by its key is case-sensitive, unlike the replacement in `apply`.
 */
#include "app/chat/MentionMap.h"

#include <algorithm>

void MentionMap::add(const QString& displayName, const QString& token) {
  const QString key = QStringLiteral("@") + displayName;
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const auto& entry) { return entry.first == key; });
  if (found != entries_.end()) {
    found->second = token;
    return;
  }
  entries_.emplace_back(key, token);
}

QString MentionMap::tokenFor(const QString& key) const {
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const auto& entry) { return entry.first == key; });
  return found == entries_.end() ? QString() : found->second;
}

QString MentionMap::apply(const QString& text) const {
  std::vector<std::pair<QString, QString>> ordered = entries_;
  // Sorts a copy, so the stored entries keep the order they were picked in, as do keys of equal
  // length here.
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto& left, const auto& right) {
    return left.first.size() > right.first.size();
  });
  QString result = text;
  for (const auto& [key, token] : ordered) result.replace(key, token, Qt::CaseInsensitive);
  return result;
}
