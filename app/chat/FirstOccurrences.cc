/*
 * Gathers all patterns into one trie and adds suffix links in the constructor; `in` then walks a
 * text through it once. `add` must have run for every pattern before `link`, because the links are
 * computed from the finished trie. `in` keeps its marks in local vectors, so one object can search
 * several texts. Equal patterns end at one node, and the position found there is copied to each of
 * them last.
 */
#include "app/chat/FirstOccurrences.h"

#include <algorithm>
#include <unordered_map>

namespace {

constexpr int kRoot = 0;
constexpr int kNone = -1;

// The unit fills the low 16 bits and the node the bits above, so two edges never share a key: node
// 3 with 'a' (0x61) gives 0x30061.
uint64_t edgeKey(int node, char16_t unit) { return (static_cast<uint64_t>(node) << 16) | unit; }

}  // namespace

FirstOccurrences::FirstOccurrences(const std::vector<QString>& patterns)
    : nodes_(1), lengths_(patterns.size(), 0), sameAs_(patterns.size(), 0) {
  for (size_t i = 0; i < patterns.size(); ++i) add(static_cast<int>(i), patterns[i]);
  link();
}

int FirstOccurrences::childOf(int node, char16_t unit) const {
  const auto found = edges_.find(edgeKey(node, unit));
  return found == edges_.end() ? kNone : found->second;
}

void FirstOccurrences::add(int pattern, QStringView text) {
  lengths_[static_cast<size_t>(pattern)] = text.size();
  sameAs_[static_cast<size_t>(pattern)] = pattern;
  // Without this return an empty pattern would make the root the end of a pattern.
  if (text.isEmpty()) return;
  int node = kRoot;
  for (const QChar unit : text) {
    // The value offered is the index the child gets if it is pushed below; for an edge that exists
    // it is ignored.
    const auto [entry, added] =
        edges_.try_emplace(edgeKey(node, unit.unicode()), static_cast<int>(nodes_.size()));
    if (added) {
      Node child;
      child.parent = node;
      child.unit = unit.unicode();
      child.depth = nodes_[static_cast<size_t>(node)].depth + 1;
      nodes_.push_back(child);
    }
    node = entry->second;
  }
  Node& end = nodes_[static_cast<size_t>(node)];
  if (end.pattern == kNone) end.pattern = pattern;
  sameAs_[static_cast<size_t>(pattern)] = end.pattern;
}

// Suffix links, shallow nodes first: a node's links need its parent's.
void FirstOccurrences::link() {
  std::vector<int> order(nodes_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(),
                   [this](int a, int b) { return nodes_[a].depth < nodes_[b].depth; });
  for (const int index : order) {
    Node& node = nodes_[static_cast<size_t>(index)];
    // At depth 1 the only proper suffix is empty, so the defaults (root, no output) already hold.
    if (node.depth <= 1) continue;
    // With "ab" and "b" as nodes 1-2 and 3, node 2 starts from its parent's link, the root, finds
    // child 3 for 'b', and gets both fail and output 3.
    int suffix = nodes_[static_cast<size_t>(node.parent)].fail;
    while (suffix != kRoot && childOf(suffix, node.unit) == kNone) suffix = nodes_[suffix].fail;
    const int next = childOf(suffix, node.unit);
    node.fail = next == kNone ? kRoot : next;
    const Node& fail = nodes_[static_cast<size_t>(node.fail)];
    node.output = fail.pattern != kNone ? node.fail : fail.output;
  }
}

std::vector<qsizetype> FirstOccurrences::in(QStringView text) const {
  std::vector<qsizetype> first(lengths_.size(), -1);
  // Each pattern is reported once: found ones are skipped with compressed
  // jumps along the output chains.
  std::vector<int> jump(nodes_.size());
  for (size_t i = 0; i < nodes_.size(); ++i) jump[i] = nodes_[i].output;
  std::vector<bool> found(nodes_.size(), false);
  // Gives the nearest node from `node` on that is not found yet, or -1, and points the found nodes
  // passed on the way straight at it.
  const auto unfound = [&jump, &found](int node) {
    int target = node;
    while (target != kNone && found[static_cast<size_t>(target)]) target = jump[target];
    while (node != kNone && found[static_cast<size_t>(node)]) {
      const int next = jump[static_cast<size_t>(node)];
      jump[static_cast<size_t>(node)] = target;
      node = next;
    }
    return target;
  };
  int state = kRoot;
  for (qsizetype at = 0; at < text.size(); ++at) {
    const char16_t unit = text[at].unicode();
    int next = childOf(state, unit);
    while (next == kNone && state != kRoot) {
      state = nodes_[static_cast<size_t>(state)].fail;
      next = childOf(state, unit);
    }
    state = next == kNone ? kRoot : next;
    const Node& here = nodes_[static_cast<size_t>(state)];
    for (int node = unfound(here.pattern != kNone ? state : here.output); node != kNone;
         node = unfound(jump[static_cast<size_t>(node)])) {
      const int pattern = nodes_[static_cast<size_t>(node)].pattern;
      // For "ab" and "b" in "ab", both are met at 1: "ab" starts at 1 + 1 - 2 = 0, "b" at 1 + 1 -
      // 1 = 1.
      first[static_cast<size_t>(pattern)] = at + 1 - lengths_[static_cast<size_t>(pattern)];
      found[static_cast<size_t>(node)] = true;
    }
  }
  for (size_t i = 0; i < first.size(); ++i) first[i] = first[static_cast<size_t>(sameAs_[i])];
  return first;
}
