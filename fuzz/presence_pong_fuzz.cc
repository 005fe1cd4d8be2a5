// The presence reader and the reader of the server's answer to a ping.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/xmpp/pong.h"
#include "core/xmpp/presence.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string xml = brixo::fuzz::Text(data, size);
  brixo::Presence presence;
  presence.InitWithXmlOrDie(xml);
  brixo::Pong pong;
  pong.InitWithXmppXmlOrDie(xml);
  return 0;
}
