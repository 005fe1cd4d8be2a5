/*
 * Converts text between UTF-8 and UTF-16. The brixo helpers decode and encode what is not ASCII,
 * while surrogate pairs are split and joined here. UTF8FromUTF16 is AppendUTF8FromUTF16 on a new
 * string.
 */
#include "cocoa/Utils/UTF16Text.h"

#include "core/utils/utf8.h"

namespace brixoios {
namespace {

bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::u16string UTF16FromUTF8(std::string_view text) {
  // Never more units than bytes; written in place, as appending unit by unit
  // costs more than the decoding on long texts.
  std::u16string out(text.size(), u'\0');
  size_t units = 0;
  size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    // DecodeUtf8 gets `at` by pointer and has to advance it, or the loop would not end.
    const char32_t code = byte < 0x80 ? text[at++] : brixo::DecodeUtf8(text, &at);
    if (code < 0x10000) {
      out[units++] = static_cast<char16_t>(code);
    } else {
      // U+1F600 less 0x10000 is 0xF600; its upper bits 0x3D give 0xD83D and its low ten bits 0x200
      // give 0xDE00.
      out[units++] = static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      out[units++] = static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
  }
  out.resize(units);
  return out;
}

std::string UTF8FromUTF16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendUTF8FromUTF16(&out, text);
  return out;
}

void AppendUTF8FromUTF16(std::string* out, std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit < 0x80) {
      out->push_back(static_cast<char>(unit));
    } else if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      brixo::AppendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      // Passes over the low half, which would otherwise be read again as a lone surrogate.
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      brixo::AppendUtf8(out, brixo::kReplacementCharacter);
    } else {
      brixo::AppendUtf8(out, unit);
    }
  }
}

}  // namespace brixoios
