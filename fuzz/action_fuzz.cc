// The reader of the change a feed message announces.
#include <cstddef>
#include <cstdint>

#include "core/chat/action.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  brixo::Action action;
  action.InitWithJson(brixo::fuzz::Text(data, size));
  return 0;
}
