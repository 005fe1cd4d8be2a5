/*
 * Parses JSON text after repairing damaged characters, then reads values out of the result with a
 * fallback in place of an error. Parse mends bad bytes first and surrogate escapes second, and
 * only then runs the strict parser. The keyed readers look a key up through MemberOrNull, which
 * turns a missing key into a shared null, and the As functions map a value of the wrong type to
 * their fallback, so absent and mistyped end alike.
 */
#include "core/utils/json.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "core/utils/saturated.h"
#include "core/utils/utf8.h"

namespace brixo::json {
namespace {

const Json& EmptyArray() {
  static const Json empty = Json::array();
  return empty;
}

const Json& EmptyObject() {
  static const Json empty = Json::object();
  return empty;
}

const Json& Null() {
  static const Json null;
  return null;
}

// The result points into `object` or at the process-wide null, so it must not outlive `object` or
// a change to it.
const Json& MemberOrNull(const Json& object, std::string_view key) {
  const Json* member = Member(object, key);
  return member != nullptr ? *member : Null();
}

// "\\uXXXX" at `at`: its code unit.
std::optional<unsigned> EscapedUnit(std::string_view text, size_t at) {
  // The length test comes first, so an `at` near or past the end gives nullopt instead of an
  // out-of-range read.
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  unsigned unit = 0;
  for (size_t i = at + 2; i < at + 6; ++i) {
    const char c = text[i];
    const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                      : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                      : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                  : -1;
    if (digit < 0) return std::nullopt;
    // For 00e9 the unit goes 0, 0, 14, then 14 * 16 + 9 = 233.
    unit = unit * 16 + static_cast<unsigned>(digit);
  }
  return unit;
}

bool IsHighSurrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Some writers escape half a surrogate pair alone: each such escape reads as
// U+FFFD, as a damaged byte does, and the rest of the text stays.
std::string WithLoneSurrogatesReplaced(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    // A backslash that ends the text has no partner and is copied as it is, for the parser to
    // judge.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i++];
      continue;
    }
    const std::optional<unsigned> unit = EscapedUnit(text, i);
    size_t length = 2;
    if (unit && IsHighSurrogate(*unit)) {
      const std::optional<unsigned> next = EscapedUnit(text, i + 6);
      length = next && IsLowSurrogate(*next) ? 12 : 0;
    } else if (unit && IsLowSurrogate(*unit)) {
      length = 0;
    }
    if (length == 0) {
      out += "\\ufffd";
      i += 6;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

// A quick test that spares most texts the copy. It may say true for an escaped backslash followed
// by ud800, which costs only a pass that changes nothing.
bool HasSurrogateEscape(std::string_view text) {
  for (size_t at = text.find("\\u"); at != std::string_view::npos; at = text.find("\\u", at + 2)) {
    const std::optional<unsigned> unit = EscapedUnit(text, at);
    if (unit && (IsHighSurrogate(*unit) || IsLowSurrogate(*unit))) return true;
  }
  return false;
}

}  // namespace

bool Parse(std::string_view text, Json* out, std::string* error) {
  try {
    // One damaged byte or lone surrogate must not cost the whole text: it
    // reads as U+FFFD.
    std::string repaired;
    std::string_view source = text;
    if (!IsValidUtf8(source)) {
      repaired = ValidUtf8(source);
      source = repaired;
    }
    if (HasSurrogateEscape(source)) {
      // `source` may be a view of `repaired` here. The new string is complete before it is
      // assigned, and `source` must then be pointed at it again.
      repaired = WithLoneSurrogatesReplaced(source);
      source = repaired;
    }
    *out = Json::parse(source.begin(), source.end());
    return true;
  } catch (const Json::exception& e) {
    if (error != nullptr) *error = e.what();
    return false;
  }
}

// The literal text null gives the same result as a failed parse; call Parse where the two must
// differ.
Json ParseOrNull(std::string_view text) {
  Json value;
  if (!Parse(text, &value)) return Json();
  return value;
}

// A key that holds JSON null gives a pointer to that null, so here, unlike in MemberOrNull, it
// differs from a missing key.
const Json* Member(const Json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  const auto it = value.find(key);
  return it == value.end() ? nullptr : &*it;
}

std::string AsText(const Json& value) {
  // get_ptr gives null for another type where get would throw. Nothing is converted: the number 5
  // reads as empty text.
  const auto* text = value.get_ptr<const Json::string_t*>();
  return text != nullptr ? *text : std::string();
}

int64_t AsInt64(const Json& value) {
  // The parser stores non-negative integers as unsigned and negative ones as signed, so both cases
  // are needed.
  switch (value.type()) {
    case Json::value_t::number_integer:
      return value.get<Json::number_integer_t>();
    case Json::value_t::number_unsigned: {
      const auto whole = value.get<Json::number_unsigned_t>();
      return whole <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                 ? static_cast<int64_t>(whole)
                 : 0;
    }
    case Json::value_t::number_float: {
      constexpr double kTwoPow63 = 9223372036854775808.0;
      const double cut = std::trunc(value.get<double>());
      // int64 max has no exact double and would round up to 2^63, hence the strict upper bound,
      // while -2^63 itself fits. NaN fails both comparisons and gives 0. The range must be checked
      // before the cast, which is undefined outside it.
      return cut >= -kTwoPow63 && cut < kTwoPow63 ? static_cast<int64_t>(cut) : 0;
    }
    default:
      return 0;
  }
}

// 4294967295 passes through uint32_t and comes out as -1.
int32_t AsInt32(const Json& value) { return static_cast<int32_t>(AsUInt32(value)); }

uint32_t AsUInt32(const Json& value) { return static_cast<uint32_t>(AsInt64(value)); }

double AsDouble(const Json& value) { return value.is_number() ? value.get<double>() : 0.0; }

// Both 1 and 1.0 count, but the literal true does not; AsBool is the reverse.
bool AsFlag(const Json& value) { return value.is_number() && value.get<double>() == 1.0; }

bool AsBool(const Json& value) { return value.is_boolean() && value.get<bool>(); }

std::string Text(const Json& object, std::string_view key) {
  return AsText(MemberOrNull(object, key));
}

int64_t Int64(const Json& object, std::string_view key) {
  return AsInt64(MemberOrNull(object, key));
}

int64_t Seconds(const Json& object, std::string_view key) {
  const Json& value = MemberOrNull(object, key);
  switch (value.type()) {
    case Json::value_t::number_unsigned:
      // cmp_less_equal compares by value across signedness. 2^63 is too large and becomes int64
      // max, where AsInt64 would give 0.
      return std::cmp_less_equal(value.get<Json::number_unsigned_t>(),
                                 std::numeric_limits<int64_t>::max())
                 ? static_cast<int64_t>(value.get<Json::number_unsigned_t>())
                 : std::numeric_limits<int64_t>::max();
    case Json::value_t::number_float:
      return SaturatedInt64(value.get<double>());
    default:
      return AsInt64(value);
  }
}

int32_t Int32(const Json& object, std::string_view key) {
  return AsInt32(MemberOrNull(object, key));
}

uint32_t UInt32(const Json& object, std::string_view key) {
  return AsUInt32(MemberOrNull(object, key));
}

double Double(const Json& object, std::string_view key) {
  return AsDouble(MemberOrNull(object, key));
}

bool Flag(const Json& object, std::string_view key) { return AsFlag(MemberOrNull(object, key)); }

bool Bool(const Json& object, std::string_view key) { return AsBool(MemberOrNull(object, key)); }

// The reference is into `object` or to a shared empty array, so callers can loop over it unchecked
// but must keep `object` alive.
const Json& Array(const Json& object, std::string_view key) {
  const Json& member = MemberOrNull(object, key);
  return member.is_array() ? member : EmptyArray();
}

const Json& Object(const Json& object, std::string_view key) {
  const Json& member = MemberOrNull(object, key);
  return member.is_object() ? member : EmptyObject();
}

}  // namespace brixo::json
