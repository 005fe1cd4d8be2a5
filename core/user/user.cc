/*
 * Builds users from explicit values or JSON, writes them back, and supplies the one built-in robot
 * user. Reading and writing cover the same thirteen keys, so a field added to one side has to be
 * added to the other. Presence and membership are separate fields whose JSON keys are easily
 * confused, and presence alone goes through a wire conversion in both directions.
 */
#include "core/user/user.h"

#include "core/chat/message_kinds.h"
#include "core/utils/commons.h"
#include "core/utils/json_keys.h"
#include "core/utils/json_writer.h"

namespace brixo {
namespace {

const char kJsonKeyUsername[] = "name";
const char kJsonKeyEmail[] = "email";
const char kJsonKeyPhoneNumber[] = "mobile";
const char kJsonKeyJobTitle[] = "title";
const char kJsonKeyDepartment[] = "department";
const char kJsonKeyDescription[] = "desc";
const char kJsonKeyRole[] = "role";
// The server names presence "state" and membership "status".
const char kJsonKeyStatus[] = "state";
const char kJsonUserKeyState[] = "status";
const char kJsonKeyDeleted[] = "is_deleted";

// Constructing a std::string from a null pointer is undefined behaviour, so a null email or avatar
// is turned into empty text first.
std::string TextOrEmpty(const char* text) { return text != nullptr ? text : std::string(); }

}  // namespace

// The short form takes no role, presence, mobile, job title or department; these keep the defaults
// of their members.
User::User(const std::string& uid, const std::string& username, const std::string& display_name,
           const char* email, const char* avatar, State state, bool deleted)
    : uid_(uid),
      username_(username),
      display_name_(display_name),
      avatar_(TextOrEmpty(avatar)),
      email_(TextOrEmpty(email)),
      state_(state),
      deleted_(deleted) {}

// The description is not among the parameters, so it has to come from elsewhere, such as the JSON
// reading.
User::User(const std::string& uid, const std::string& username, const std::string& display_name,
           const char* email, const char* avatar, Role role, State state, bool deleted,
           const std::string& mobile, const std::string& job_title, const std::string& department,
           Status status)
    : uid_(uid),
      username_(username),
      display_name_(display_name),
      avatar_(TextOrEmpty(avatar)),
      email_(TextOrEmpty(email)),
      mobile_(mobile),
      job_title_(job_title),
      department_(department),
      role_(role),
      status_(status),
      state_(state),
      deleted_(deleted) {}

bool User::InitWithJsonOrDie(const std::string& json) {
  Json object;
  if (!ParseModelJson(json, "User InitWithJson died with error ", &object)) return false;
  return InitWithJsonValue(object);
}

bool User::InitWithJsonValue(const Json& object) {
  uid_ = json::Text(object, kJsonKeyUid);
  username_ = json::Text(object, kJsonKeyUsername);
  display_name_ = json::Text(object, kJsonKeyDisplayName);
  avatar_ = json::Text(object, kJsonKeyAvatar);
  email_ = json::Text(object, kJsonKeyEmail);
  mobile_ = json::Text(object, kJsonKeyPhoneNumber);
  job_title_ = json::Text(object, kJsonKeyJobTitle);
  department_ = json::Text(object, kJsonKeyDepartment);
  description_ = json::Text(object, kJsonKeyDescription);
  role_ = static_cast<Role>(json::Int32(object, kJsonKeyRole));
  // FromWire must stay paired with WireNumber in ToJson; role and state are cast from the number
  // directly.
  status_ = FromWire<Status>(json::Int32(object, kJsonKeyStatus));
  state_ = static_cast<State>(json::Int32(object, kJsonUserKeyState));
  deleted_ = json::Flag(object, kJsonKeyDeleted);
  return true;
}

std::string User::ToJson() const {
  return json::Write(Json{{kJsonKeyUid, uid_},
                          {kJsonKeyUsername, username_},
                          {kJsonKeyDescription, description_},
                          {kJsonKeyAvatar, avatar_},
                          {kJsonKeyRole, role_},
                          {kJsonKeyStatus, WireNumber(status_)},
                          {kJsonUserKeyState, state_},
                          {kJsonKeyDeleted, deleted_},
                          {kJsonKeyDisplayName, display_name_},
                          {kJsonKeyEmail, email_},
                          {kJsonKeyPhoneNumber, mobile_},
                          {kJsonKeyDepartment, department_},
                          {kJsonKeyJobTitle, job_title_}});
}

std::unique_ptr<User> User::Clone() const { return std::make_unique<User>(*this); }

// Compares identity, not content: two users with the same uid and username are equal even when
// display name, presence or the deleted flag differ. It cannot tell whether a profile changed.
bool User::Equals(const User& other) const {
  return uid_ == other.uid_ && username_ == other.username_;
}

User* User::TolVi() {
  // Built on the first call and kept for the life of the process; C++ makes this initialization
  // thread-safe. Callers share one mutable object and must not delete the pointer, which the
  // static owns.
  static const std::unique_ptr<User> robot = [] {
    auto user = std::make_unique<User>(ROBOT_UID, ROBOT_USERNAME, ROBOT_DISPLAYNAME,
                                       ROBOT_EMAIL().c_str(), ROBOT_AVTAR_URL.c_str(), kRoleBot,
                                       kStateActive, false, "", "", "", kStatusOffline);
    // Replaces the offline presence passed to the constructor above, so callers see the robot
    // online.
    user->set_status(kStatusOnline);
    return user;
  }();
  return robot.get();
}

// Decides by uid alone, so it works without creating the robot user.
bool User::IsTolVi(const std::string& uid) { return uid == ROBOT_UID; }

}  // namespace brixo
