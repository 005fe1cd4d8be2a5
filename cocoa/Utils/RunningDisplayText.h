#ifndef BRIXO_COCOA_UTILS_RUNNING_DISPLAY_TEXT_H_
#define BRIXO_COCOA_UTILS_RUNNING_DISPLAY_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brixoios {

// A text whose tokens are rewritten one after another. Each rewrite replaces
// every occurrence of a token in the parts of the original text that no
// earlier rewrite touched, so a display string is never rewritten again and
// the text cannot grow without bound. Where each token occurs is found once
// for all tokens, and the result is put together only when it is read, so a
// long text with many tokens costs time linear in its length and its number
// of occurrences.
class RunningDisplayText {
 public:
  // The tokens are the scanner's, in text order: each is an opener ("[",
  // "*" or "#") up to its closer, with no closer inside but for a colour's
  // six digits. `text` and the tokens must outlive this object.
  RunningDisplayText(std::u16string_view text, const std::vector<std::u16string_view>& tokens);

  // Rewrites every free occurrence of tokens[token]; a text already
  // rewritten has nothing left to rewrite.
  void ReplaceAll(size_t token, const std::string& display);
  // The text with every rewrite so far, as UTF-8.
  const std::string& Text() const;

 private:
  struct Rewrite {
    size_t end;  // in units of the original
    size_t display;
  };

  void IndexTokens(const std::vector<std::u16string_view>& tokens);
  void FindOccurrences();
  bool Overlaps(size_t start, size_t end) const;

  std::u16string_view text_;
  std::vector<size_t> distinct_;           // of each token, its distinct text
  std::vector<size_t> distinct_length_;    // in units
  std::vector<bool> replaced_;             // by distinct text
  std::vector<size_t> occurrence_from_;    // by distinct text, into occurrence_starts_
  std::vector<size_t> occurrence_starts_;  // ascending for each distinct text
  std::vector<uint32_t> trie_start_;       // distinct text starting at a trie node, plus 1
  std::unordered_map<uint64_t, uint32_t> trie_child_;
  std::vector<bool> trie_ends_;  // units some token ends with
  std::vector<std::string> displays_;
  std::map<size_t, Rewrite> rewrites_;  // by start, in units of the original
  mutable std::string rendered_;
  mutable bool rendered_stale_ = false;
};

}  // namespace brixoios

#endif  // BRIXO_COCOA_UTILS_RUNNING_DISPLAY_TEXT_H_
