#ifndef BRIXO_APP_KIT_VIEWS_BXK_USER_STATUS_H_
#define BRIXO_APP_KIT_VIEWS_BXK_USER_STATUS_H_

#include <optional>

// A user's presence, numbered as the framework's presence status.
enum class BXKUserStatus : int {
  offline = 0,
  online = 1,
  busy = 2,
  away = 3,
};

template <typename Enum>
std::optional<Enum> fromRaw(int raw);

// The status of a presence number; none outside 0 to 3.
template <>
std::optional<BXKUserStatus> fromRaw<BXKUserStatus>(int raw);

#endif  // BRIXO_APP_KIT_VIEWS_BXK_USER_STATUS_H_
