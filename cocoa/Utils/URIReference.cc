/*
 * Checks a URI reference by cutting parts off and testing each against the characters it may hold.
 * IsURIReference removes the fragment first, then the query, the scheme and the authority, and
 * what remains is the path. The order matters: a fragment may contain "?" and a query may contain
 * ":" or "/", which would otherwise be taken for delimiters. The helpers keep no state.
 */
#include "cocoa/Utils/URIReference.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace brixoios {
namespace {

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

bool IsUnreserved(char c) {
  return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool IsSubDelim(char c) {
  return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}

// Every character is unreserved, a sub-delimiter, one of `extra` or part of a
// "%" escape with two hexadecimal digits.
bool AllOf(std::string_view text, std::string_view extra) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // Both digits must lie inside the text: in "a%4" the "%" is at 1, and 1 + 2 reaches the size
      // 3, so it fails.
      if (i + 2 >= text.size() || !IsHexDigit(text[i + 1]) || !IsHexDigit(text[i + 2])) {
        return false;
      }
      i += 2;
    } else if (!IsUnreserved(c) && !IsSubDelim(c) && extra.find(c) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

bool IsScheme(std::string_view text) {
  // The empty test guards text[0] and also rejects a reference such as ":x".
  return !text.empty() && IsAlpha(text[0]) && std::all_of(text.begin(), text.end(), [](char c) {
    return IsAlpha(c) || IsDigit(c) || c == '+' || c == '-' || c == '.';
  });
}

// "[" IPv6 or "v" version "." text "]"; the IPv6 form is checked for its
// characters only.
bool IsIPLiteral(std::string_view inside) {
  if (inside.empty()) return false;
  if (inside[0] == 'v' || inside[0] == 'V') {
    const size_t dot = inside.find('.');
    // The version needs at least one digit: "v1.a" has its dot at 2 and passes this test, "v.a"
    // has it at 1 and fails.
    if (dot == std::string_view::npos || dot < 2 || dot + 1 == inside.size()) return false;
    const std::string_view version = inside.substr(1, dot - 1);
    // AllOf would accept "%" escapes, which this form does not allow, so "%" is ruled out
    // separately.
    return std::all_of(version.begin(), version.end(), IsHexDigit) &&
           AllOf(inside.substr(dot + 1), ":") && inside.find('%') == std::string_view::npos;
  }
  return inside.find(':') != std::string_view::npos &&
         std::all_of(inside.begin(), inside.end(),
                     [](char c) { return IsHexDigit(c) || c == ':' || c == '.'; });
}

bool IsAuthority(std::string_view authority) {
  // Only the first "@" ends the user part; a second one is left in the host or port and fails
  // there.
  const size_t at = authority.find('@');
  if (at != std::string_view::npos) {
    if (!AllOf(authority.substr(0, at), ":")) return false;
    authority.remove_prefix(at + 1);
  }
  std::string_view port;
  // Brackets are handled first, since the colons inside would look like the port's: "[::1]:80"
  // gives "::1" and "80".
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos || !IsIPLiteral(authority.substr(1, close - 1))) {
      return false;
    }
    const std::string_view rest = authority.substr(close + 1);
    if (!rest.empty() && rest[0] != ':') return false;
    port = rest.empty() ? rest : rest.substr(1);
  } else {
    const size_t colon = authority.find(':');
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
    if (!AllOf(authority.substr(0, colon), "")) return false;
  }
  // An empty port passes too, so "a.b:" is accepted.
  return std::all_of(port.begin(), port.end(), IsDigit);
}

}  // namespace

bool IsURIReference(std::string_view text) {
  const size_t hash = text.find('#');
  if (hash != std::string_view::npos) {
    if (!AllOf(text.substr(hash + 1), ":@/?")) return false;
    text = text.substr(0, hash);
  }
  const size_t question = text.find('?');
  if (question != std::string_view::npos) {
    if (!AllOf(text.substr(question + 1), ":@/?")) return false;
    text = text.substr(0, question);
  }
  // A colon before the first "/" ends a scheme; a relative reference may
  // not have one in its first segment.
  const size_t colon = text.find(':');
  // Without a "/" find gives npos, the largest value, so "mailto:x" has a scheme, while the colon
  // in "./a:b" belongs to the path.
  if (colon != std::string_view::npos && colon < text.find('/')) {
    if (!IsScheme(text.substr(0, colon))) return false;
    text.remove_prefix(colon + 1);
  }
  if (text.starts_with("//")) {
    const size_t path = text.find('/', 2);
    // In "//a.b/c" the path starts at 5, so three units from 2 on, "a.b", are the authority.
    if (!IsAuthority(text.substr(2, path == std::string_view::npos ? path : path - 2))) {
      return false;
    }
    text = path == std::string_view::npos ? std::string_view() : text.substr(path);
  }
  return AllOf(text, ":@/");
}

}  // namespace brixoios
