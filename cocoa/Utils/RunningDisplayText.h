#ifndef BRIXO_COCOA_UTILS_RUNNING_DISPLAY_TEXT_H_
#define BRIXO_COCOA_UTILS_RUNNING_DISPLAY_TEXT_H_

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cocoa/Utils/TokenOccurrences.h"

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
  // The tokens are the scanner's, in text order (see TokenOccurrences).
  // `text` and the tokens must outlive this object.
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

  bool Overlaps(size_t start, size_t end) const;

  std::u16string_view text_;
  TokenOccurrences occurrences_;
  std::vector<bool> replaced_;  // by distinct text
  std::vector<std::string> displays_;
  std::map<size_t, Rewrite> rewrites_;  // by start, in units of the original
  mutable std::string rendered_;
  mutable bool rendered_stale_ = true;
};

}  // namespace brixoios

#endif  // BRIXO_COCOA_UTILS_RUNNING_DISPLAY_TEXT_H_
