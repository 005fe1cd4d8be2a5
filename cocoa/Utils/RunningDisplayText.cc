#include "cocoa/Utils/RunningDisplayText.h"

#include <iterator>

#include "cocoa/Utils/UTF16Text.h"

namespace brixoios {

RunningDisplayText::RunningDisplayText(std::u16string_view text)
    : text_(text), growth_(text.size() + 1, 0) {
  utf8_offset_.reserve(text.size() + 1);
  for (size_t i = 0; i < text.size(); ++i) {
    utf8_offset_.push_back(rendered_.size());
    const size_t units = IsHighSurrogate(text[i]) && i + 1 < text.size() ? 2 : 1;
    rendered_ += UTF8FromUTF16(text.substr(i, units));
    if (units == 2) utf8_offset_.push_back(rendered_.size());
    i += units - 1;
  }
  utf8_offset_.push_back(rendered_.size());
}

bool RunningDisplayText::Overlaps(size_t start, size_t end) const {
  const auto next = rewrites_.lower_bound(start);
  if (next != rewrites_.end() && next->first < end) return true;
  return next != rewrites_.begin() && std::prev(next)->second > start;
}

const std::vector<size_t>& RunningDisplayText::PositionsOf(char16_t unit) {
  const auto [entry, added] = positions_.try_emplace(unit);
  if (added) {
    for (size_t i = 0; i < text_.size(); ++i) {
      if (text_[i] == unit) entry->second.push_back(i);
    }
  }
  return entry->second;
}

void RunningDisplayText::ReplaceAll(std::u16string_view token, const std::string& display) {
  // Every occurrence a token could still rewrite was rewritten the first time.
  if (token.empty() || !rewritten_tokens_.insert(token).second) return;
  size_t free_from = 0;
  for (const size_t start : PositionsOf(token.front())) {
    const size_t end = start + token.size();
    if (end > text_.size()) break;
    if (start < free_from || text_.substr(start, token.size()) != token) continue;
    if (Overlaps(start, end)) continue;
    Rewrite(start, end, display);
    free_from = end;
  }
}

void RunningDisplayText::Rewrite(size_t start, size_t end, const std::string& display) {
  const size_t old_bytes = utf8_offset_[end] - utf8_offset_[start];
  rendered_.replace(RenderedOffset(start), old_bytes, display);
  AddGrowth(start, static_cast<int64_t>(display.size()) - static_cast<int64_t>(old_bytes));
  rewrites_.emplace(start, end);
}

size_t RunningDisplayText::RenderedOffset(size_t unit) const {
  int64_t growth = 0;
  for (size_t i = unit; i > 0; i -= i & (~i + 1)) growth += growth_[i];
  return static_cast<size_t>(static_cast<int64_t>(utf8_offset_[unit]) + growth);
}

// Counted for every unit after `unit`.
void RunningDisplayText::AddGrowth(size_t unit, int64_t bytes) {
  for (size_t i = unit + 1; i < growth_.size(); i += i & (~i + 1)) growth_[i] += bytes;
}

}  // namespace brixoios
