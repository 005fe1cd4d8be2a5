/*
 * Turns a text into a stable number below n; 32 hex digits sum to at most 3264, so nothing
 * overflows.
 */
#include "core/utils/color_utils.h"

#include <cstdint>
#include <string>

#include "core/utils/md5.h"

extern "C" unsigned int lucky_uint_from_string(const char* text, unsigned int n) {
  if (n == 0) return 0;
  uint32_t sum = 0;
  for (char digit : brixo::Md5Hex(text != nullptr ? text : "")) {
    sum += static_cast<unsigned char>(digit);
  }
  return sum % n;
}
