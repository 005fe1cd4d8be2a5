#ifndef BRIXO_COCOA_UTILS_RUNNING_DISPLAY_TEXT_H_
#define BRIXO_COCOA_UTILS_RUNNING_DISPLAY_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace brixoios {

// A text whose tokens are rewritten one after another. Each rewrite replaces
// every occurrence of a token in the parts of the original text that no
// earlier rewrite touched, so a display string is never rewritten again and
// the text cannot grow without bound. The result is kept up to date, so a
// long text with many tokens costs one move per rewrite, not a rebuild.
class RunningDisplayText {
 public:
  // `text` must outlive this object.
  explicit RunningDisplayText(std::u16string_view text);

  void ReplaceAll(std::u16string_view token, const std::string& display);
  // The text with every rewrite so far, as UTF-8.
  const std::string& Text() const { return rendered_; }

 private:
  bool Overlaps(size_t start, size_t end) const;
  const std::vector<size_t>& PositionsOf(char16_t unit);
  void Rewrite(size_t start, size_t end, const std::string& display);
  // Where a unit of the original text stands in the result.
  size_t RenderedOffset(size_t unit) const;
  void AddGrowth(size_t unit, int64_t bytes);

  std::u16string_view text_;
  std::vector<size_t> utf8_offset_;  // of each UTF-16 unit, plus the end
  std::string rendered_;
  std::map<size_t, size_t> rewrites_;  // start -> end, in units of the original
  std::vector<int64_t> growth_;        // Fenwick tree of byte growth by start unit
  std::unordered_map<char16_t, std::vector<size_t>> positions_;
  std::unordered_set<std::u16string_view> rewritten_tokens_;
};

}  // namespace brixoios

#endif  // BRIXO_COCOA_UTILS_RUNNING_DISPLAY_TEXT_H_
