/*
 * Builds a talk's participant from explicit values or from JSON, where text is parsed first and
 * then read like a parsed value.
 */
#include "core/user/session_user.h"

#include "core/utils/json_keys.h"

namespace brixo {
namespace {

const char kJsonKeyActive[] = "active";

}  // namespace

SessionUser::SessionUser(const std::string& uid, const std::string& phone, bool active)
    : uid_(uid), phone_(phone), active_(active) {}

bool SessionUser::InitWithJsonOrDie(const std::string& json) {
  Json object;
  // On failure the participant keeps the uid, phone and active flag it had.
  if (!ParseModelJson(json, "SessionUser InitWithJson died with error ", &object)) return false;
  return InitWithJsonValue(object);
}

bool SessionUser::InitWithJsonValue(const Json& object) {
  uid_ = json::Text(object, kJsonKeyUid);
  phone_ = json::Text(object, kJsonKeyPhone);
  active_ = json::Flag(object, kJsonKeyActive);
  return true;
}

}  // namespace brixo
