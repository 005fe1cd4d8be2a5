#ifndef BRIXO_CORE_CHANNEL_T_STRING_H_
#define BRIXO_CORE_CHANNEL_T_STRING_H_

#include <cstdint>
#include <string>

namespace brixo {

// A text with who set it and when (seconds since 1970).
struct TString {
  std::string value;
  std::string creator;
  int64_t time = 0;
};

}  // namespace brixo

#endif  // BRIXO_CORE_CHANNEL_T_STRING_H_
