#ifndef BRIXO_COCOA_UTILS_TOKEN_OCCURRENCES_H_
#define BRIXO_COCOA_UTILS_TOKEN_OCCURRENCES_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brixoios {

// Every place where the text of a markup token occurs in the text it was
// found in, for all tokens at once. The texts are read backwards into a trie
// whose edges are runs of the text, and each unit that ends a token starts
// one walk back. A token holds its closer nowhere but at its end, or is a
// colour of at most nine units, so no walk passes the closer before it:
// every unit is compared a bounded number of times.
class TokenOccurrences {
 public:
  // The tokens are parts of `text`; both must outlive this object.
  TokenOccurrences(std::u16string_view text, const std::vector<std::u16string_view>& tokens);

  // Equal tokens share one number, given in order of first appearance.
  size_t DistinctOf(size_t token) const { return distinct_of_[token]; }
  size_t DistinctCount() const { return length_.size(); }
  size_t LengthOf(size_t distinct) const { return length_[distinct]; }
  // Where that text starts, in ascending order.
  std::span<const size_t> StartsOf(size_t distinct) const;

 private:
  static constexpr uint32_t kNone = UINT32_MAX;

  // The edge into a node: `length` units of the text read backwards from
  // `from`, which is where they stand in some token.
  struct Node {
    size_t from;
    size_t length;
    uint32_t distinct;
  };

  void Insert(std::u16string_view token, uint32_t distinct);
  // How many units of a node's edge match the text read backwards from
  // `from`, with `left` units there to read.
  size_t Matching(const Node& node, size_t from, size_t left) const;
  uint32_t Split(uint32_t parent, uint32_t child, size_t matched);
  uint32_t ChildOf(uint32_t node, char16_t unit) const;
  void AddChild(uint32_t parent, uint32_t child);
  void CollectStarts();

  std::u16string_view text_;
  std::vector<size_t> distinct_of_;
  std::vector<size_t> length_;
  std::vector<Node> nodes_;
  std::unordered_map<uint64_t, uint32_t> children_;
  std::vector<bool> ends_token_;     // by unit
  std::vector<size_t> first_start_;  // by distinct text, into starts_
  std::vector<size_t> starts_;
};

}  // namespace brixoios

#endif  // BRIXO_COCOA_UTILS_TOKEN_OCCURRENCES_H_
