/*
 * Decodes a SASL challenge and walks its attributes from the left, settling on the first count it
 * meets, readable or not.
 */
#include "core/xmpp/scram_challenge.h"

#include <gloox/base64.h>

#include <limits>

namespace brixo {

std::optional<uint64_t> ScramIterationCount(const std::string& challenge_base64) {
  const std::string message = gloox::Base64::decode64(challenge_base64);
  // Attributes are "name=value" joined by ",", the count's name "i".
  size_t start = 0;
  // After a trailing comma start equals the size, a position compare accepts; past it, compare
  // would throw.
  while (start <= message.size()) {
    size_t end = message.find(',', start);
    if (end == std::string::npos) end = message.size();
    if (message.compare(start, 2, "i=") == 0) {
      const size_t digits = start + 2;
      if (digits == end) return std::nullopt;
      uint64_t count = 0;
      for (size_t i = digits; i < end; ++i) {
        const char c = message[i];
        if (c < '0' || c > '9') return std::nullopt;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Checked before multiplying, because unsigned overflow would wrap round to a small,
        // plausible count.
        if (count > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
          return std::numeric_limits<uint64_t>::max();
        }
        count = count * 10 + digit;
      }
      return count;
    }
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace brixo
