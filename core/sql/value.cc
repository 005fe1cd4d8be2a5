/*
 * Converts one column value between its stored text and the types callers use, and prepares it for
 * statements. The setters end in value_ and is_null_, and the numeric readers parse that text
 * again at each call. toSql() and toBinding() choose by column type first and value type second,
 * so a change to one needs the same change in the other. Parsing goes through CLocale(), so a
 * process locale with a decimal comma cannot cut "1.5" short at the point.
 */
#include "core/sql/value.h"

#include <stdlib.h>

#include <cctype>
#include <charconv>

#include "core/sql/c_locale.h"

namespace sql {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Gives the position back unchanged when no digit stands there, which is how IsDecimalNumber()
// notices a missing part.
size_t SkipDigits(const std::string& text, size_t at) {
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at;
}

size_t SkipSign(const std::string& text, size_t at) {
  return at < text.size() && (text[at] == '+' || text[at] == '-') ? at + 1 : at;
}

// [+-]digits[.digits][e[+-]digits]: the only text written unquoted, so a
// number column can never carry anything but a number into a statement.
bool IsDecimalNumber(const std::string& text) {
  // In "12.5e-3" the digits end at 2, the fraction at 4, the exponent's sign at 6 and its digits
  // at 7, the size, so it passes. "5.", ".5", "1e" and an empty text each lack digits and fail.
  size_t at = SkipSign(text, 0);
  size_t end = SkipDigits(text, at);
  if (end == at) return false;
  at = end;
  if (at < text.size() && text[at] == '.') {
    end = SkipDigits(text, at + 1);
    if (end == at + 1) return false;
    at = end;
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    const size_t digits = SkipSign(text, at + 1);
    end = SkipDigits(text, digits);
    if (end == digits) return false;
    at = end;
  }
  return at == text.size();
}

// A decimal number as SQLite reads the same literal: an integer while it
// fits in 64 bits and has no fraction or exponent, otherwise a real.
Binding NumberBinding(const std::string& text) {
  const bool integral = text.find_first_of(".eE") == std::string::npos;
  // from_chars accepts a minus but no plus, so a leading plus is stepped over. front() needs the
  // non-empty text that IsDecimalNumber() ensures.
  const char* first = text.data() + (text.front() == '+' ? 1 : 0);
  const char* last = text.data() + text.size();
  int64_t integer = 0;
  if (integral) {
    const auto [end, error] = std::from_chars(first, last, integer);
    // 9223372036854775807 still fits and is bound as an integer; 9223372036854775808 is out of
    // range and goes on to become a real.
    if (error == std::errc() && end == last) return Binding::Integer(integer);
  }
  return Binding::Real(strtod_l(text.c_str(), nullptr, CLocale()));
}

}  // namespace

Value::Value(const char* text, field_type type) { setValue(text, type); }

void Value::setValue(const char* text, field_type type) {
  type_ = type;
  if (text == nullptr) {
    setNull();
  } else {
    value_ = text;
    is_null_ = false;
  }
}

void Value::setNull() {
  value_.clear();
  is_null_ = true;
}

void Value::setString(const std::string& text) {
  value_ = text;
  is_null_ = false;
}

void Value::setInteger(int64_t value) { setString(std::to_string(value)); }

void Value::setDouble(double value) {
  // The longest double has 309 digits before the point; a sign, the point and 8 decimals make it
  // 319 characters, within the 400. to_chars writes no closing zero, so result.ptr marks the end.
  char buffer[400];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 8);
  setString(std::string(buffer, result.ptr));
}

void Value::setBool(bool value) { setString(value ? "1" : "0"); }

void Value::setTime(const time& value) { setInteger(value.asInteger()); }

int64_t Value::asInteger() const {
  if (is_null_) return 0;
  return strtoll_l(value_.c_str(), nullptr, 0, CLocale());
}

double Value::asDouble() const {
  if (is_null_) return 0;
  return strtod_l(value_.c_str(), nullptr, CLocale());
}

bool Value::asBool() const { return !is_null_ && value_ == "1"; }

time Value::asTime() const { return time(asInteger()); }

std::string Value::asString() const {
  if (type_ == kTypeTime) return asTime().asString();
  return value_;
}

std::string Value::toString() const { return is_null_ ? "null" : asString(); }

std::string Value::toSql(field_type column_type) const {
  if (is_null_) return "null";
  // A text column gets a time value in its formatted form, any other column gets it as an integer.
  if (column_type == kTypeText) return lit(asString());
  if (type_ == kTypeTime) return std::to_string(asInteger());
  return IsDecimalNumber(value_) ? value_ : lit(value_);
}

Binding Value::toBinding(field_type column_type) const {
  if (column_type == kTypeText) return Binding::Text(asString());
  if (type_ == kTypeTime) return Binding::Integer(asInteger());
  return IsDecimalNumber(value_) ? NumberBinding(value_) : Binding::Text(value_);
}

bool Value::equals(const Value& other) const {
  // Two nulls are equal whatever their types; after that the type of this value, not of the other,
  // picks the comparison.
  if (is_null_ && other.is_null_) return true;
  switch (type_) {
    case kTypeInteger:
      return asInteger() == other.asInteger();
    case kTypeText:
      return asString() == other.asString();
    case kTypeReal:
      return asDouble() == other.asDouble();
    case kTypeBool:
      return asBool() == other.asBool();
    case kTypeTime:
      return asTime() == other.asTime();
    case kTypeNone:
      return false;
  }
  return false;
}

}  // namespace sql
