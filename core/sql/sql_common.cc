/*
 * Stateless text helpers for writing SQL and tidying strings. Literals and identifiers share
 * DoubleEvery, which doubles the quote character that lit or ident then wraps around the text. The
 * trims work in place, except the overload that returns a copy, and listToVector applies them to
 * its pieces.
 */
#include "core/sql/sql_common.h"

#include <sqlite3.h>

#include <cctype>
#include <cstring>

namespace sql {
namespace {

// The cast matters: isspace is undefined for negative char values, which bytes above 127 can be.
bool IsSqlSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool IsIdentifierStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsIdentifierChar(char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9'); }

bool IsPlainIdentifier(const std::string& name) {
  if (name.empty() || !IsIdentifierStart(name[0])) return false;
  for (char c : name) {
    if (!IsIdentifierChar(c)) return false;
  }
  // A keyword such as "order" passes the character tests but still has to be quoted.
  return sqlite3_keyword_check(name.data(), static_cast<int>(name.size())) == 0;
}

std::string DoubleEvery(const std::string& text, char quote) {
  std::string result;
  result.reserve(text.size() + 2);
  for (char c : text) {
    result.push_back(c);
    if (c == quote) result.push_back(c);
  }
  return result;
}

}  // namespace

std::string intToStr(int32_t value) { return std::to_string(value); }

std::string intToStr(int64_t value) { return std::to_string(value); }

std::string quoteStr(const std::string& text) { return DoubleEvery(text, '\''); }

std::string lit(const std::string& text) { return "'" + quoteStr(text) + "'"; }

std::string ident(const std::string& name) {
  if (IsPlainIdentifier(name)) return name;
  // A name like a"b comes out as "a""b".
  return "\"" + DoubleEvery(name, '"') + "\"";
}

std::string binToHex(const unsigned char* bytes, size_t length) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) {
    // High half first: the byte 0xAF gives "af".
    hex.push_back(kHex[bytes[i] >> 4]);
    hex.push_back(kHex[bytes[i] & 0x0f]);
  }
  return hex;
}

void trimleft(std::string& text) {
  size_t start = 0;
  while (start < text.size() && IsSqlSpace(text[start])) ++start;
  text.erase(0, start);
}

void trimright(std::string& text) {
  size_t end = text.size();
  while (end > 0 && IsSqlSpace(text[end - 1])) --end;
  text.erase(end);
}

void trim(std::string& text) {
  // Right end first, so erasing at the front moves fewer characters.
  trimright(text);
  trimleft(text);
}

std::string trim(const std::string& text) {
  std::string copy = text;
  trim(copy);
  return copy;
}

// With "," as delimiter, "a,,b" gives two pieces, but "a, ,b" gives three, the middle one empty
// after trimming. Null delimiters leave the whole text as one piece; an empty text gives none.
void listToVector(const std::string& text, std::vector<std::string>& list, const char* delimiters) {
  list.clear();
  const std::string separators = delimiters != nullptr ? delimiters : "";
  size_t start = text.find_first_not_of(separators);
  while (start != std::string::npos) {
    const size_t end = text.find_first_of(separators, start);
    std::string piece = text.substr(start, end == std::string::npos ? end : end - start);
    trim(piece);
    list.push_back(std::move(piece));
    start = end == std::string::npos ? end : text.find_first_not_of(separators, end);
  }
}

}  // namespace sql
