#ifndef BRIXO_CORE_UTILS_CODING_INTERFACE_H_
#define BRIXO_CORE_UTILS_CODING_INTERFACE_H_

#include <string>

#include "core/utils/json.h"

// A model that is filled from a server's JSON text and written back.
class CodingInterface {
 public:
  // False, with the object left as it was, when the text is not JSON. The
  // name's "OrDie" is old: no ...OrDie function ends the process.
  virtual bool InitWithJsonOrDie(const std::string& json) = 0;
  virtual std::string ToJson() const = 0;
  virtual ~CodingInterface() = default;
};

namespace brixo {

// Parses a model's text. On failure writes `log_prefix` followed by the
// parser's message to the error log and leaves `out` alone.
bool ParseModelJson(const std::string& text, const char* log_prefix, Json* out);

}  // namespace brixo

#endif  // BRIXO_CORE_UTILS_CODING_INTERFACE_H_
