/*
 * Turns short codes between colons into emoji and back. Shared() builds one converter on first
 * use, and its constructor fills two maps, a set of first bytes and the longest emoji length from
 * a static table. Emojify looks names up in one map; Unemojify calls LongestEmojiAt at each
 * position, which works with the rest. Nothing changes after construction.
 */
#include "cocoa/Utils/EmojiConverter.h"

#include <algorithm>

namespace brixoios {
namespace {

struct EmojiEntry {
  const char* name;
  const char* emoji;
};

constexpr EmojiEntry kEmojiTable[] = {
#include "cocoa/Utils/EmojiTable.inc"
};

bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '+' || c == '-';
}

}  // namespace

const EmojiConverter& EmojiConverter::Shared() {
  static const EmojiConverter converter;
  return converter;
}

EmojiConverter::EmojiConverter() {
  for (const EmojiEntry& entry : kEmojiTable) {
    const std::string_view emoji(entry.emoji);
    // try_emplace leaves an existing key alone, so the first entry wins for a repeated name or
    // emoji.
    emoji_by_name_.try_emplace(entry.name, emoji);
    name_by_emoji_.try_emplace(emoji, entry.name);
    // Needs a non-empty emoji in each entry, as front() of an empty view is undefined.
    first_bytes_.set(static_cast<unsigned char>(emoji.front()));
    longest_emoji_ = std::max(longest_emoji_, emoji.size());
  }
}

std::string EmojiConverter::Emojify(std::string_view text) const {
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    const size_t colon = text.find(':', at);
    if (colon == std::string_view::npos) break;
    out.append(text, at, colon - at);
    size_t end = colon + 1;
    while (end < text.size() && IsNameCharacter(text[end])) ++end;
    const auto found = end < text.size() && text[end] == ':'
                           ? emoji_by_name_.find(text.substr(colon + 1, end - colon - 1))
                           : emoji_by_name_.end();
    if (found == emoji_by_name_.end()) {
      // The closing colon may open the next short code.
      out.append(text, colon, end - colon);
      // With "x" unknown, ":x:smile:" copies ":x" and goes on at the second colon, so "smile" is
      // still looked up.
      at = end;
    } else {
      out += found->second;
      at = end + 1;
    }
  }
  out.append(text.substr(std::min(at, text.size())));
  return out;
}

std::string_view EmojiConverter::LongestEmojiAt(std::string_view text) const {
  if (text.empty() || !first_bytes_.test(static_cast<unsigned char>(text.front()))) return {};
  // Longest first, so a sequence that begins with a shorter known emoji is matched whole.
  for (size_t length = std::min(longest_emoji_, text.size()); length > 0; --length) {
    const std::string_view candidate = text.substr(0, length);
    if (name_by_emoji_.contains(candidate)) return candidate;
  }
  return {};
}

std::string EmojiConverter::Unemojify(std::string_view text) const {
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    const std::string_view emoji = LongestEmojiAt(text.substr(at));
    if (emoji.empty()) {
      out += text[at++];
      continue;
    }
    out += ':';
    // at() finds its key here, because LongestEmojiAt returns only keys of this map.
    out += name_by_emoji_.at(emoji);
    out += ':';
    at += emoji.size();
  }
  return out;
}

}  // namespace brixoios
