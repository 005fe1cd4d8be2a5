// The framework's markup scanner and emoji short-code conversions.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cocoa/BXCMessageFormatter.h"
#include "fuzz/fuzz_input.h"

// The match callback is empty because only the scan matters. The text emojify() returns is what
// unemojify() reads, so the reverse conversion runs on converted input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = brixo::fuzz::Text(data, size);
  const auto formatter = BXCMessageFormatter::defaultFormatter();
  formatter->enumerateMatchesInString(
      text, [](const BXCMessageCheckingResult&, unsigned, bool*, const std::string&) {});
  formatter->unemojify(formatter->emojify(text));
  return 0;
}
