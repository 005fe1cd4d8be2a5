#ifndef BRIXO_COCOA_UTILS_UTF16_TEXT_H_
#define BRIXO_COCOA_UTILS_UTF16_TEXT_H_

#include <string>
#include <string_view>

namespace brixoios {

// The first unit of a surrogate pair.
inline bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// UTF-8 to UTF-16; every ill-formed subsequence becomes one U+FFFD.
std::u16string UTF16FromUTF8(std::string_view text);

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string UTF8FromUTF16(std::u16string_view text);
void AppendUTF8FromUTF16(std::string* out, std::u16string_view text);

}  // namespace brixoios

#endif  // BRIXO_COCOA_UTILS_UTF16_TEXT_H_
