#ifndef BRIXO_CORE_XMPP_USER_STATUS_HANDLER_H_
#define BRIXO_CORE_XMPP_USER_STATUS_HANDLER_H_

#include <string>

#include "core/user/user.h"

namespace brixo {

// Hears of every presence read, the user's own included; called on the receive thread.
class UserStatusHandler {
 public:
  virtual void HandleUserStatusChange(const std::string& uid, User::Status status) = 0;
  virtual ~UserStatusHandler() = default;
};

}  // namespace brixo

#endif  // BRIXO_CORE_XMPP_USER_STATUS_HANDLER_H_
