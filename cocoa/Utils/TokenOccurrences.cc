/*
 * Finds the occurrences of many tokens in one text together. The constructor numbers the distinct
 * tokens, and Insert adds each one backwards to a trie whose edges point into the text instead of
 * copying it. CollectStarts then walks back from each unit that can end a token and groups the
 * hits in starts_, which StartsOf slices through first_start_. The trie must be complete before
 * CollectStarts runs.
 */
#include "cocoa/Utils/TokenOccurrences.h"

namespace brixoios {
namespace {

constexpr size_t kUnitValues = 0x10000;

// The unit fills the low 16 bits, so one map serves all nodes without clashes: node 2 and unit
// 0x41 give 0x20041.
uint64_t ChildKey(uint32_t node, char16_t unit) { return uint64_t{node} << 16 | unit; }

}  // namespace

TokenOccurrences::TokenOccurrences(std::u16string_view text,
                                   const std::vector<std::u16string_view>& tokens)
    : text_(text), nodes_{{0, 0, kNone}}, ends_token_(kUnitValues, false) {
  std::unordered_map<std::u16string_view, size_t> numbers;
  distinct_of_.reserve(tokens.size());
  for (const std::u16string_view token : tokens) {
    const auto [entry, added] = numbers.try_emplace(token, length_.size());
    distinct_of_.push_back(entry->second);
    if (!added) continue;
    length_.push_back(token.size());
    // An empty token keeps its number and length but stays out of the trie, so StartsOf gives an
    // empty span for it.
    if (token.empty()) continue;
    Insert(token, static_cast<uint32_t>(entry->second));
    ends_token_[token.back()] = true;
  }
  CollectStarts();
}

std::span<const size_t> TokenOccurrences::StartsOf(size_t distinct) const {
  return std::span<const size_t>(starts_).subspan(
      first_start_[distinct], first_start_[distinct + 1] - first_start_[distinct]);
}

void TokenOccurrences::Insert(std::u16string_view token, uint32_t distinct) {
  // Valid only because the token is a view into text_ itself; an equal string stored elsewhere
  // would give a meaningless offset.
  const auto start = static_cast<size_t>(token.data() - text_.data());
  size_t left = token.size();
  uint32_t node = 0;
  while (left > 0) {
    const size_t from = start + left - 1;
    const uint32_t child = ChildOf(node, text_[from]);
    if (child == kNone) {
      nodes_.push_back({from, left, kNone});
      AddChild(node, static_cast<uint32_t>(nodes_.size() - 1));
      node = static_cast<uint32_t>(nodes_.size() - 1);
      break;
    }
    const size_t matched = Matching(nodes_[child], from, left);
    // If "ab]" is stored and "cb]" comes next, two units match, so the edge is split after "b]"
    // and "c" becomes a sibling of "a".
    node = matched == nodes_[child].length ? child : Split(node, child, matched);
    left -= matched;
  }
  // A token that is the tail of another ends on an inner node, which is why CollectStarts goes on
  // walking after a hit.
  nodes_[node].distinct = distinct;
}

size_t TokenOccurrences::Matching(const Node& node, size_t from, size_t left) const {
  size_t matched = 0;
  while (matched < node.length && matched < left &&
         text_[node.from - matched] == text_[from - matched]) {
    ++matched;
  }
  return matched;
}

// The first `matched` units of the child's edge become a node of their own.
uint32_t TokenOccurrences::Split(uint32_t parent, uint32_t child, size_t matched) {
  // A copy, because the child's `from` is changed before the old value is needed again.
  const Node whole = nodes_[child];
  const auto middle = static_cast<uint32_t>(nodes_.size());
  nodes_.push_back({whole.from, matched, kNone});
  nodes_[child].from -= matched;
  nodes_[child].length -= matched;
  // Overwrites the parent's entry for this unit; the emplace in AddChild would leave the old child
  // in place.
  children_[ChildKey(parent, text_[whole.from])] = middle;
  AddChild(middle, child);
  return middle;
}

uint32_t TokenOccurrences::ChildOf(uint32_t node, char16_t unit) const {
  const auto child = children_.find(ChildKey(node, unit));
  return child == children_.end() ? kNone : child->second;
}

void TokenOccurrences::AddChild(uint32_t parent, uint32_t child) {
  children_.emplace(ChildKey(parent, text_[nodes_[child].from]), child);
}

void TokenOccurrences::CollectStarts() {
  struct Found {
    uint32_t distinct;
    size_t start;
  };
  std::vector<Found> found;
  for (size_t end = 0; end < text_.size(); ++end) {
    if (!ends_token_[text_[end]]) continue;
    uint32_t node = 0;
    size_t left = end + 1;
    while (left > 0) {
      const uint32_t child = ChildOf(node, text_[left - 1]);
      // Numbers sit on nodes, so an edge matched only in part yields nothing and ends the walk.
      if (child == kNone || Matching(nodes_[child], left - 1, left) < nodes_[child].length) break;
      node = child;
      left -= nodes_[node].length;
      if (nodes_[node].distinct != kNone) found.push_back({nodes_[node].distinct, left});
    }
  }
  // Grouped by text. Found in the order of their ends, which for one text
  // is the order of their starts.
  first_start_.assign(length_.size() + 1, 0);
  for (const Found& occurrence : found) ++first_start_[occurrence.distinct + 1];
  // Counts of 2 and 1 become 0, 2, 3: the first text owns starts_[0] and [1], the second
  // starts_[2].
  for (size_t i = 1; i < first_start_.size(); ++i) first_start_[i] += first_start_[i - 1];
  std::vector<size_t> next(first_start_.begin(), first_start_.end() - 1);
  starts_.resize(found.size());
  for (const Found& occurrence : found) starts_[next[occurrence.distinct]++] = occurrence.start;
}

}  // namespace brixoios
