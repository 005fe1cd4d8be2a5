/*
 * Reads one talk's start, duration, type and accepted flag from JSON, and copies sessions.
 */
#include "core/user/session.h"

#include "core/utils/json_keys.h"

namespace brixo {
namespace {

const char kJsonKeyStartAt[] = "start_at";
const char kJsonKeyAccepted[] = "accepted";

}  // namespace

bool Session::InitWithJsonOrDie(const std::string& json) {
  Json object;
  if (!ParseModelJson(json, "Session InitWithJson died with error ", &object)) return false;
  // Reached only with parsed text, so a failed parse leaves the session unchanged.
  return InitWithJsonValue(object);
}

bool Session::InitWithJsonValue(const Json& object) {
  start_at_ = json::Int64(object, kJsonKeyStartAt);
  duration_ = json::Int32(object, kJsonKeyDuration);
  type_ = json::Int32(object, kJsonKeyType);
  accepted_ = json::Flag(object, kJsonKeyAccepted);
  return true;
}

// The copy includes the call id, which the JSON reading never sets.
std::unique_ptr<Session> Session::Clone() const { return std::make_unique<Session>(*this); }

}  // namespace brixo
