#ifndef BRIXO_COCOA_BXC_SESSION_USER_H_
#define BRIXO_COCOA_BXC_SESSION_USER_H_

#include <memory>
#include <optional>
#include <string>

#include "core/user/session_user.h"

// A participant of a running call: a team member or an outside number.
class BXCSessionUser {
 public:
  // initWithUID:phoneNumber:active: ("" stands for a missing uid or number)
  static std::shared_ptr<BXCSessionUser> createWithUID(const std::string& UID,
                                                       const std::string& phoneNumber, bool active);
  // sessionUserWithCoreSessionUser:
  static std::shared_ptr<BXCSessionUser> sessionUserWithCoreSessionUser(
      const brixo::SessionUser& sessionUser);

  BXCSessionUser(const BXCSessionUser&) = delete;
  BXCSessionUser& operator=(const BXCSessionUser&) = delete;

  // nullopt when empty.
  std::optional<std::string> UID() const;
  std::optional<std::string> phoneNumber() const;
  bool isActive() const { return user_->active(); }

  void setUID(const std::string& UID);
  void setPhoneNumber(const std::string& phoneNumber);
  void setActive(bool active);

 private:
  explicit BXCSessionUser(std::unique_ptr<brixo::SessionUser> user);

  std::unique_ptr<brixo::SessionUser> user_;
};

#endif  // BRIXO_COCOA_BXC_SESSION_USER_H_
