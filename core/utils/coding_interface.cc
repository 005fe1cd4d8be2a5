/*
 * Wraps the JSON parser for the models, turning its error message into one log line.
 */
#include "core/utils/coding_interface.h"

#include "core/utils/log.h"

namespace brixo {

bool ParseModelJson(const std::string& text, const char* log_prefix, Json* out) {
  std::string error;
  if (json::Parse(text, out, &error)) return true;
  log_error("%s%s", log_prefix, error.c_str());
  return false;
}

}  // namespace brixo
