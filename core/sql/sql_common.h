#ifndef BRIXO_CORE_SQL_SQL_COMMON_H_
#define BRIXO_CORE_SQL_SQL_COMMON_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sql {

// Column types; the numbers are what callers store.
enum field_type {
  kTypeNone = 0,
  kTypeInteger = 1,
  kTypeText = 2,
  kTypeReal = 3,
  kTypeBool = 4,
  kTypeTime = 5,
};

enum field_use {
  kUseColumn = 0,
  kUseKey = 1,
  kUseEnd = 2,
};

// Field flags, a bit set.
constexpr int32_t kFlagNotNull = 1;
constexpr int32_t kFlagPrimaryKey = 2;

std::string intToStr(int32_t value);
std::string intToStr(int64_t value);

// Every single quote doubled; nothing else changes.
std::string quoteStr(const std::string& text);

// The text as an SQL string literal: the only way a text goes into a condition.
std::string lit(const std::string& text);

// A table name as it goes into a statement: bare when it is a plain
// identifier and no keyword (so fixed names and ordinary ids read as
// written), otherwise a quoted identifier.
std::string ident(const std::string& name);

std::string binToHex(const unsigned char* bytes, size_t length);

void trimleft(std::string& text);
void trimright(std::string& text);
void trim(std::string& text);
std::string trim(const std::string& text);

// Splits at any of the delimiter characters; runs of them count as one and
// no empty piece comes from the ends. Each piece is trimmed.
void listToVector(const std::string& text, std::vector<std::string>& list, const char* delimiters);

}  // namespace sql

#endif  // BRIXO_CORE_SQL_SQL_COMMON_H_
