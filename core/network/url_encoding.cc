/*
 * Escapes text for use inside a URL path segment and checks host-name labels, using ASCII range
 * tests that do not depend on the process locale.
 */
#include "core/network/url_encoding.h"

#include <algorithm>

namespace brixo {
namespace {

bool IsAsciiLetterOrDigit(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool IsUnreserved(unsigned char c) {
  return IsAsciiLetterOrDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// "." and ".." would name the current or parent folder as a whole segment.
bool IsDotSegment(std::string_view text) { return text == "." || text == ".."; }

}  // namespace

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const bool dot_segment = IsDotSegment(text);
  std::string encoded;
  encoded.reserve(text.size());
  // Unsigned, so that a byte from 0x80 up shifts to a table index of 8 to 15 instead of a negative
  // one.
  for (const unsigned char c : text) {
    if (IsUnreserved(c) && !dot_segment) {
      encoded += static_cast<char>(c);
    } else {
      // The high four bits come first: a space, 0x20, becomes %20.
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0x0F];
    }
  }
  return encoded;
}

bool IsDnsLabel(std::string_view text) {
  return !text.empty() && text.size() <= 63 && text.front() != '-' && text.back() != '-' &&
         std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return IsAsciiLetterOrDigit(c) || c == '-'; });
}

}  // namespace brixo
