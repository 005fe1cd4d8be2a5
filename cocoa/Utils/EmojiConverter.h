#ifndef BRIXO_COCOA_UTILS_EMOJI_CONVERTER_H_
#define BRIXO_COCOA_UTILS_EMOJI_CONVERTER_H_

#include <bitset>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace brixoios {

// Emoji short codes (":smile:") to emoji and back, over the table the build
// generates from the packaged emoji list.
class EmojiConverter {
 public:
  static const EmojiConverter& Shared();

  EmojiConverter(const EmojiConverter&) = delete;
  EmojiConverter& operator=(const EmojiConverter&) = delete;

  // Every ":name:" of a known name becomes its emoji; anything else stays.
  std::string Emojify(std::string_view text) const;
  // Every emoji becomes ":name:", the longest emoji first and, where names
  // share an emoji, the name that comes first in the list.
  std::string Unemojify(std::string_view text) const;

 private:
  EmojiConverter();

  // The known emoji at the start of `text`; empty when none is.
  std::string_view LongestEmojiAt(std::string_view text) const;

  std::unordered_map<std::string_view, std::string_view> emoji_by_name_;
  std::unordered_map<std::string_view, std::string_view> name_by_emoji_;
  std::bitset<256> first_bytes_;
  size_t longest_emoji_ = 0;
};

}  // namespace brixoios

#endif  // BRIXO_COCOA_UTILS_EMOJI_CONVERTER_H_
