#ifndef BRIXO_CORE_UTILS_JSON_WRITER_H_
#define BRIXO_CORE_UTILS_JSON_WRITER_H_

#include <string>

#include "core/utils/json.h"

namespace brixo::json {

// The text form request bodies and re-dumped models use: keys in byte order,
// ": " and ", " separators, control characters, U+2028 and U+2029 escaped,
// every other byte as it is (invalid UTF-8 included), integers in decimal,
// doubles with 17 significant digits in any locale, non-finite as null.
std::string Write(const Json& value);

}  // namespace brixo::json

#endif  // BRIXO_CORE_UTILS_JSON_WRITER_H_
