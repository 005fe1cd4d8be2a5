/*
 * Builds a display text by replacing tokens of a fixed original. ReplaceAll only records rewrites
 * by their start, and Text() joins the untouched pieces and the display strings on the first read
 * after a change, then keeps the result. Rewrites never overlap, so walking the map in order gives
 * the output in order.
 */
#include "cocoa/Utils/RunningDisplayText.h"

#include <iterator>

#include "cocoa/Utils/UTF16Text.h"

namespace brixoios {

RunningDisplayText::RunningDisplayText(std::u16string_view text,
                                       const std::vector<std::u16string_view>& tokens)
    : text_(text), occurrences_(text, tokens), replaced_(occurrences_.DistinctCount(), false) {}

bool RunningDisplayText::Overlaps(size_t start, size_t end) const {
  // Recorded ranges are disjoint, so checking the two neighbours is enough. Ends are exclusive:
  // with 5 to 9 recorded, 9 to 12 is free.
  const auto next = rewrites_.lower_bound(start);
  if (next != rewrites_.end() && next->first < end) return true;
  return next != rewrites_.begin() && std::prev(next)->second.end > start;
}

void RunningDisplayText::ReplaceAll(size_t token, const std::string& display) {
  const size_t distinct = occurrences_.DistinctOf(token);
  if (replaced_[distinct]) return;
  replaced_[distinct] = true;
  const size_t length = occurrences_.LengthOf(distinct);
  displays_.push_back(display);
  size_t free_from = 0;
  for (const size_t start : occurrences_.StartsOf(distinct)) {
    const size_t end = start + length;
    // free_from drops an occurrence that begins inside the one just replaced without a map lookup.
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
