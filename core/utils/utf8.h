#ifndef BRIXO_CORE_UTILS_UTF8_H_
#define BRIXO_CORE_UTILS_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace brixo {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the code point at `*at` and moves `*at` past it. An ill-formed
// sequence is consumed up to its longest valid prefix and gives U+FFFD.
char32_t DecodeUtf8(std::string_view text, size_t* at);

void AppendUtf8(std::string* out, char32_t code);

bool IsValidUtf8(std::string_view text);

// `text` with every ill-formed subsequence replaced by one U+FFFD.
std::string ValidUtf8(std::string_view text);

}  // namespace brixo

#endif  // BRIXO_CORE_UTILS_UTF8_H_
