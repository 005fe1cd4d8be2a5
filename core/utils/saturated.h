#ifndef BRIXO_CORE_UTILS_SATURATED_H_
#define BRIXO_CORE_UTILS_SATURATED_H_

#include <cmath>
#include <cstdint>
#include <limits>

namespace brixo {

// A double narrowed to 64 bits as closely as they hold it: cut toward zero,
// and beyond the range its nearest end; NaN is 0. A plain cast of a value
// out of range is undefined.
inline int64_t SaturatedInt64(double value) {
  constexpr double kTwoPow63 = 9223372036854775808.0;
  if (std::isnan(value)) return 0;
  if (value >= kTwoPow63) return std::numeric_limits<int64_t>::max();
  if (value < -kTwoPow63) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

}  // namespace brixo

#endif  // BRIXO_CORE_UTILS_SATURATED_H_
