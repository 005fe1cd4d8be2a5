#ifndef BRIXO_FUZZ_FUZZ_INPUT_H_
#define BRIXO_FUZZ_FUZZ_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace brixo::fuzz {

// The fuzzer's bytes as the text a reader is handed; any bytes, NULs included.
inline std::string Text(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace brixo::fuzz

#endif  // BRIXO_FUZZ_FUZZ_INPUT_H_
