/*
 * Decodes, encodes and repairs UTF-8. DecodeUtf8 holds the rules for well-formed sequences; the
 * validity check and the repair are both built on it. Repair copies the valid beginning as it is
 * and re-encodes just the rest, with U+FFFD for what cannot be decoded.
 */
#include "core/utils/utf8.h"

namespace brixo {
namespace {

bool IsContinuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF) {
  return byte >= low && byte <= high;
}

// The index of the first byte of an ill-formed sequence, or the size.
size_t FirstIllFormed(std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    const size_t start = at;
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      // A genuine U+FFFD in the text decodes to the same value as an error, so its three source
      // bytes tell them apart.
      ++at;
    } else if (DecodeUtf8(text, &at) == kReplacementCharacter &&
               text.substr(start, at - start) != "\xEF\xBF\xBD") {
      return start;
    }
  }
  return text.size();
}

}  // namespace

// `*at` must be below the size, as the lead byte is read unchecked. E2 82 AC starts with 2,
// becomes 0x82 after the second byte and 0x20AC after the third.
char32_t DecodeUtf8(std::string_view text, size_t* at) {
  const auto lead = static_cast<unsigned char>(text[(*at)++]);
  if (lead < 0x80) return lead;
  int trailing = 0;
  char32_t code = 0;
  unsigned char low = 0x80, high = 0xBF;
  // C0 and C1 could only start overlong forms, so they fall through to the replacement, like stray
  // continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    trailing = 1;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trailing = 2;
    code = lead & 0x0F;
    // The second byte's range shuts out overlong forms after E0 and F0, surrogates after ED, and
    // values above 0x10FFFF after F4.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trailing = 3;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kReplacementCharacter;
  }
  for (int i = 0; i < trailing; ++i) {
    if (*at >= text.size()) return kReplacementCharacter;
    const auto byte = static_cast<unsigned char>(text[*at]);
    if (!IsContinuation(byte, i == 0 ? low : 0x80, i == 0 ? high : 0xBF)) {
      // The offending byte is not consumed, so the next call decodes it as a possible start: E2 41
      // gives U+FFFD, then "A".
      return kReplacementCharacter;
    }
    code = code << 6 | (byte & 0x3F);
    ++*at;
  }
  return code;
}

void AppendUtf8(std::string* out, char32_t code) {
  if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xC0 | code >> 6);
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out += static_cast<char>(0xE0 | code >> 12);
    *out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | code >> 18);
    *out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    *out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

bool IsValidUtf8(std::string_view text) { return FirstIllFormed(text) == text.size(); }

std::string ValidUtf8(std::string_view text) {
  const size_t valid = FirstIllFormed(text);
  std::string out(text.substr(0, valid));
  if (valid == text.size()) return out;
  // One bad byte grows to the three bytes of U+FFFD, hence two extra; more errors may still
  // reallocate.
  out.reserve(text.size() + 2);
  size_t at = valid;
  while (at < text.size()) AppendUtf8(&out, DecodeUtf8(text, &at));
  return out;
}

}  // namespace brixo
