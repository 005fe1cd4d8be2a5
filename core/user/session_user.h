#ifndef BRIXO_CORE_USER_SESSION_USER_H_
#define BRIXO_CORE_USER_SESSION_USER_H_

#include <string>

#include "core/utils/coding_interface.h"

namespace brixo {

// One participant of a running talk: a team member or an outside number.
class SessionUser : public CodingInterface {
 public:
  SessionUser() = default;
  SessionUser(const SessionUser&) = default;
  SessionUser& operator=(const SessionUser&) = default;
  SessionUser(const std::string& uid, const std::string& phone, bool active);

  bool InitWithJsonOrDie(const std::string& json) override;
  // The same reading from a value already parsed.
  bool InitWithJsonValue(const Json& object);
  std::string ToJson() const override { return std::string(); }

  const std::string& uid() const { return uid_; }
  const std::string& phone() const { return phone_; }
  bool active() const { return active_; }

 private:
  std::string uid_;
  std::string phone_;
  bool active_ = false;
};

}  // namespace brixo

#endif  // BRIXO_CORE_USER_SESSION_USER_H_
