/*
 * Builds menu entries either from explicit values or from JSON. The JSON holds the entry's own
 * fields, while the owner and service ids come from the caller and are passed through both reading
 * methods. Reading overwrites all eight fields, so nothing of an earlier entry survives.
 */
#include "core/user/menu.h"

#include "core/utils/coding_interface.h"
#include "core/utils/json_keys.h"

namespace brixo {
namespace {

const char kJsonKeyMenuId[] = "id";
const char kJsonKeyPosition[] = "pos";
const char kJsonKeyParentId[] = "parent_id";
const char kJsonKeyUrl[] = "link";
const char kJsonKeyResponseType[] = "action";

}  // namespace

// Position stands before the parent id, and the four strings after it can be swapped without a
// compile error.
Menu::Menu(const std::string& id, const std::string& name, ResponseType response_type,
           uint32_t position, const std::string& parent_id, const std::string& url,
           const std::string& owner_uid, const std::string& service_id)
    : id_(id),
      parent_id_(parent_id),
      position_(position),
      name_(name),
      url_(url),
      response_type_(response_type),
      owner_uid_(owner_uid),
      service_id_(service_id) {}

bool Menu::InitWithJsonOrDie(const std::string& json, const std::string& owner_uid,
                             const std::string& service_id) {
  Json object;
  if (!ParseModelJson(json, "Menu InitWithJson died with error ", &object)) return false;
  return InitWithJsonValue(object, owner_uid, service_id);
}

bool Menu::InitWithJsonValue(const Json& object, const std::string& owner_uid,
                             const std::string& service_id) {
  id_ = json::Text(object, kJsonKeyMenuId);
  position_ = json::UInt32(object, kJsonKeyPosition);
  parent_id_ = json::Text(object, kJsonKeyParentId);
  name_ = json::Text(object, kJsonKeyName);
  url_ = json::Text(object, kJsonKeyUrl);
  // The number is cast unchecked; the enum's fixed int32_t type lets it hold values without an
  // enumerator.
  response_type_ = static_cast<ResponseType>(json::Int32(object, kJsonKeyResponseType));
  owner_uid_ = owner_uid;
  service_id_ = service_id;
  return true;
}

}  // namespace brixo
