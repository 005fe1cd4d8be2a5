#include "cocoa/Utils/RunningDisplayText.h"

#include <iterator>

#include "cocoa/Utils/UTF16Text.h"

namespace brixoios {
namespace {

constexpr size_t kUnitValues = 0x10000;

uint64_t ChildKey(uint32_t node, char16_t unit) { return uint64_t{node} << 16 | unit; }

}  // namespace

RunningDisplayText::RunningDisplayText(std::u16string_view text,
                                       const std::vector<std::u16string_view>& tokens)
    : text_(text), trie_start_(1, 0), trie_ends_(kUnitValues, false), rendered_stale_(true) {
  IndexTokens(tokens);
  FindOccurrences();
}

// Each distinct token text is read backwards into a trie, so that the
// occurrences ending at a unit are found by one walk back from it.
void RunningDisplayText::IndexTokens(const std::vector<std::u16string_view>& tokens) {
  std::unordered_map<std::u16string_view, size_t> ids;
  distinct_.reserve(tokens.size());
  for (const std::u16string_view token : tokens) {
    const auto [entry, added] = ids.try_emplace(token, distinct_length_.size());
    distinct_.push_back(entry->second);
    if (!added) continue;
    distinct_length_.push_back(token.size());
    if (token.empty()) continue;
    uint32_t node = 0;
    for (size_t at = token.size(); at-- > 0;) {
      const auto [child, made] = trie_child_.try_emplace(ChildKey(node, token[at]),
                                                         static_cast<uint32_t>(trie_start_.size()));
      if (made) trie_start_.push_back(0);
      node = child->second;
    }
    trie_start_[node] = static_cast<uint32_t>(entry->second + 1);
    trie_ends_[token.back()] = true;
  }
  replaced_.assign(distinct_length_.size(), false);
}

// A walk back from a closer stops at the closer before it, since no token
// holds its own closer inside, and a colour is never longer than nine units:
// every unit is walked over a bounded number of times.
void RunningDisplayText::FindOccurrences() {
  struct Found {
    size_t distinct;
    size_t start;
  };
  std::vector<Found> found;
  for (size_t end = 0; end < text_.size(); ++end) {
    if (!trie_ends_[text_[end]]) continue;
    uint32_t node = 0;
    for (size_t at = end + 1; at-- > 0;) {
      const auto child = trie_child_.find(ChildKey(node, text_[at]));
      if (child == trie_child_.end()) break;
      node = child->second;
      if (trie_start_[node] != 0) found.push_back({trie_start_[node] - 1, at});
    }
  }
  // Grouped by text; found in order of their ends, which for one text is
  // the order of their starts.
  occurrence_from_.assign(distinct_length_.size() + 1, 0);
  for (const Found& occurrence : found) ++occurrence_from_[occurrence.distinct + 1];
  for (size_t i = 1; i < occurrence_from_.size(); ++i) {
    occurrence_from_[i] += occurrence_from_[i - 1];
  }
  std::vector<size_t> next(occurrence_from_.begin(), std::prev(occurrence_from_.end()));
  occurrence_starts_.resize(found.size());
  for (const Found& occurrence : found) {
    occurrence_starts_[next[occurrence.distinct]++] = occurrence.start;
  }
}

bool RunningDisplayText::Overlaps(size_t start, size_t end) const {
  const auto next = rewrites_.lower_bound(start);
  if (next != rewrites_.end() && next->first < end) return true;
  return next != rewrites_.begin() && std::prev(next)->second.end > start;
}

void RunningDisplayText::ReplaceAll(size_t token, const std::string& display) {
  const size_t distinct = distinct_[token];
  if (replaced_[distinct]) return;
  replaced_[distinct] = true;
  const size_t length = distinct_length_[distinct];
  displays_.push_back(display);
  size_t free_from = 0;
  for (size_t i = occurrence_from_[distinct]; i < occurrence_from_[distinct + 1]; ++i) {
    const size_t start = occurrence_starts_[i];
    const size_t end = start + length;
    if (start < free_from || Overlaps(start, end)) continue;
    rewrites_.emplace(start, Rewrite{end, displays_.size() - 1});
    free_from = end;
    rendered_stale_ = true;
  }
}

const std::string& RunningDisplayText::Text() const {
  if (!rendered_stale_) return rendered_;
  rendered_.clear();
  rendered_.reserve(text_.size());
  // A token starts and ends with a unit of its own, so no piece splits a
  // surrogate pair.
  size_t copied = 0;
  for (const auto& [start, rewrite] : rewrites_) {
    AppendUTF8FromUTF16(&rendered_, text_.substr(copied, start - copied));
    rendered_ += displays_[rewrite.display];
    copied = rewrite.end;
  }
  AppendUTF8FromUTF16(&rendered_, text_.substr(copied));
  rendered_stale_ = false;
  return rendered_;
}

}  // namespace brixoios
