/*
 * Fills a service's fields from a JSON object, given either as text or already parsed. The text
 * form parses first and hands the result to the value form, so both read the same keys.
 */
#include "core/service/service.h"

#include <cstdio>

#include "core/utils/json_keys.h"
#include "core/utils/log.h"

namespace brixo {
namespace {

// Wins over "service_id" when it is a non-empty text.
const char kJsonKeyOverrideServiceId[] = "addition_id";
const char kJsonKeyAvatarUrl[] = "avatar";

}  // namespace

// Leaves type_ at 0 until set_type or a JSON read changes it.
Service::Service(const std::string& id, const std::string& avatar, const std::string& display_name)
    : id_(id), avatar_(avatar), display_name_(display_name) {}

bool Service::InitWithJsonOrDie(const std::string& json) {
  Json object;
  std::string error;
  // A parse failure leaves the fields as they were, since they are written only after it.
  if (!json::Parse(json, &object, &error)) {
    log_error("Service InitWithJson died with error %s", error.c_str());
    std::printf("Service InitWithJson died with error%s\n", error.c_str());
    std::fflush(stdout);
    return false;
  }
  return InitWithJsonValue(object);
}

bool Service::InitWithJsonValue(const Json& object) {
  id_ = json::Text(object, kJsonKeyOverrideServiceId);
  if (id_.empty()) id_ = json::Text(object, kJsonKeyServiceId);
  display_name_ = json::Text(object, kJsonKeyDisplayName);
  avatar_ = json::Text(object, kJsonKeyAvatarUrl);
  type_ = json::Int32(object, kJsonKeyType);
  return true;
}

std::string Service::ToJson() const { return "Unsupported yet"; }

}  // namespace brixo
