#ifndef BRIXO_CORE_UTILS_JSON_H_
#define BRIXO_CORE_UTILS_JSON_H_

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace brixo {

using Json = nlohmann::json;

// Forgiving reads of server JSON. Nothing here throws: a missing key, a value
// of another type or a top level that is not an object gives the empty text,
// 0 or false.
namespace json {

// Strict parse, except that ill-formed UTF-8 reads as U+FFFD (outside a
// string it stays an error). On failure `error` gets the parser's message and
// `out` is left alone.
bool Parse(std::string_view text, Json* out, std::string* error = nullptr);

// A body that does not parse reads as null.
Json ParseOrNull(std::string_view text);

// The member of an object, or null when `value` is no object or lacks it.
const Json* Member(const Json& value, std::string_view key);

std::string AsText(const Json& value);
// A number cut toward zero; anything else, or a number outside int64, is 0.
int64_t AsInt64(const Json& value);
// The 64-bit reading narrowed modulo 2^32.
int32_t AsInt32(const Json& value);
uint32_t AsUInt32(const Json& value);
double AsDouble(const Json& value);
// True only for a number equal to 1.
bool AsFlag(const Json& value);
// True only for the JSON literal true.
bool AsBool(const Json& value);

std::string Text(const Json& object, std::string_view key);
int64_t Int64(const Json& object, std::string_view key);
// A time in whole seconds: a number cut toward zero, and one beyond the
// 64-bit range is its nearest end; anything else is 0.
int64_t Seconds(const Json& object, std::string_view key);
int32_t Int32(const Json& object, std::string_view key);
uint32_t UInt32(const Json& object, std::string_view key);
double Double(const Json& object, std::string_view key);
bool Flag(const Json& object, std::string_view key);
bool Bool(const Json& object, std::string_view key);
// The member when it is of that type, else an empty one.
const Json& Array(const Json& object, std::string_view key);
const Json& Object(const Json& object, std::string_view key);

}  // namespace json
}  // namespace brixo

#endif  // BRIXO_CORE_UTILS_JSON_H_
