/*
 * Turns a JSON value into text in one recursive walk, with each writer appending to the same
 * string. WriteValue picks a writer by the stored type, and the array and object writers call it
 * again for their children, so deep nesting uses call stack.
 */
#include "core/utils/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace brixo::json {
namespace {

// Declared ahead because the container writers and WriteValue call each other.
void WriteValue(const Json& value, std::string& out);

// The byte must be unsigned: as a negative char, a UTF-8 byte from 0x80 up would pass for a
// control character.
bool NeedsEscape(unsigned char byte) { return byte < 0x20 || byte == '"' || byte == '\\'; }

// U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
bool IsLineOrParagraphSeparator(const std::string& text, size_t i) {
  // A sequence cut off by the end of the text is no separator, and its bytes are copied unchanged.
  return static_cast<unsigned char>(text[i]) == 0xe2 && i + 2 < text.size() &&
         static_cast<unsigned char>(text[i + 1]) == 0x80 &&
         (static_cast<unsigned char>(text[i + 2]) == 0xa8 ||
          static_cast<unsigned char>(text[i + 2]) == 0xa9);
}

void AppendEscaped(unsigned char byte, std::string& out) {
  switch (byte) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default: {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", byte);
      out += buffer;
    }
  }
}

void WriteString(const std::string& text, std::string& out) {
  out += '"';
  // Start of the run not yet copied. For a"b the quote at 1 first flushes a, then adds its escape
  // and moves the start to 2, and the last append writes b.
  size_t plain_start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool separator = byte == 0xe2 && IsLineOrParagraphSeparator(text, i);
    if (!NeedsEscape(byte) && !separator) continue;
    out.append(text, plain_start, i - plain_start);
    if (separator) {
      out += static_cast<unsigned char>(text[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
      // Skips the second and third byte of the separator, so that plain_start lands just after it.
      i += 2;
    } else {
      AppendEscaped(byte, out);
    }
    plain_start = i + 1;
  }
  out.append(text, plain_start, std::string::npos);
  out += '"';
}

void WriteDouble(double number, std::string& out) {
  // JSON has no form for NaN or infinity.
  if (!std::isfinite(number)) {
    out += "null";
    return;
  }
  char buffer[40];
  // 17 digits let a double read back exactly: 0.1 is written as 0.10000000000000001. A whole value
  // such as 1.0 is written as 1 and parses back as an integer.
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, 17);
  out.append(buffer, result.ptr);
}

template <typename Integer>
void WriteInteger(Integer number, std::string& out) {
  // The longest 64-bit values take 20 characters. to_chars adds no terminator, so the end comes
  // from result.ptr.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
  out.append(buffer, result.ptr);
}

void WriteArray(const Json& array, std::string& out) {
  out += '[';
  bool first = true;
  for (const Json& item : array) {
    if (!first) out += ", ";
    first = false;
    WriteValue(item, out);
  }
  out += ']';
}

void WriteObject(const Json& object, std::string& out) {
  out += '{';
  bool first = true;
  // Json keeps members in a sorted map, which gives the key order; nothing is sorted here.
  for (const auto& [key, item] : object.items()) {
    if (!first) out += ", ";
    first = false;
    WriteString(key, out);
    out += ": ";
    WriteValue(item, out);
  }
  out += '}';
}

void WriteValue(const Json& value, std::string& out) {
  switch (value.type()) {
    case Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::number_integer:
      WriteInteger(value.get<Json::number_integer_t>(), out);
      return;
    case Json::value_t::number_unsigned:
      WriteInteger(value.get<Json::number_unsigned_t>(), out);
      return;
    case Json::value_t::number_float:
      WriteDouble(value.get<double>(), out);
      return;
    case Json::value_t::string:
      WriteString(value.get_ref<const Json::string_t&>(), out);
      return;
    case Json::value_t::array:
      WriteArray(value, out);
      return;
    case Json::value_t::object:
      WriteObject(value, out);
      return;
    case Json::value_t::null:
    case Json::value_t::binary:
    case Json::value_t::discarded:
      out += "null";
      return;
  }
}

}  // namespace

std::string Write(const Json& value) {
  std::string out;
  WriteValue(value, out);
  return out;
}

}  // namespace brixo::json
