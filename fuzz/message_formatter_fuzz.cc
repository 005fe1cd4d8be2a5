// The core markup scanner over text other users choose.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/chat/message_formatter.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = brixo::fuzz::Text(data, size);
  const auto formatter = brixo::MessageFormatter::SharedFormatter();
  for (const auto& result : formatter->ReadFormattedMessage(text)) {
    // Every range must lie inside the text it was found in.
    const long long end = result->location() + result->length();
    if (result->location() < 0 || result->length() < 0 ||
        end > static_cast<long long>(text.size())) {
      __builtin_trap();
    }
  }
  formatter->CheckingTypeFromMessage(text);
  formatter->ExtractDisplayString(text);
  return 0;
}
