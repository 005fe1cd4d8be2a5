/*
 * Checks a raw presence number before casting it: 3 becomes away, while -1 and 4 become nullopt.
 */
#include "app/kit/Views/BXKUserStatus.h"

template <>
std::optional<BXKUserStatus> fromRaw<BXKUserStatus>(int raw) {
  if (raw < static_cast<int>(BXKUserStatus::offline) ||
      raw > static_cast<int>(BXKUserStatus::away)) {
    return std::nullopt;
  }
  return static_cast<BXKUserStatus>(raw);
}
