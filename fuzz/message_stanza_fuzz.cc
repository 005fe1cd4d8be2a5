// The stanza reader of every incoming chat message.
#include <cstddef>
#include <cstdint>

#include "core/chat/message.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  brixo::Message message;
  if (message.InitWithXmppXmlOrDie(brixo::fuzz::Text(data, size))) {
    // What the receive path does next with a read message.
    message.GenPreview();
  }
  return 0;
}
