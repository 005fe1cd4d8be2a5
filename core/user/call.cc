/*
 * Reads a call history entry from JSON and derives a call id from its members. Both JSON methods
 * end in InitWithJsonValue(), which overwrites every field, so one object can be filled again. The
 * derived id depends on the member texts alone, which lets sessions be looked up from a list of
 * members.
 */
#include "core/user/call.h"

#include <algorithm>
#include <utility>

#include "core/utils/json_keys.h"
#include "core/utils/md5.h"

namespace brixo {
namespace {

const char kJsonKeyCategory[] = "category";
const char kJsonKeyLatestStatus[] = "latest_status";
const char kJsonKeyUnreadCount[] = "unread_count";
const char kJsonKeyLatestTime[] = "latest_time";

}  // namespace

Call::Call(const std::string& id, Type type, const std::vector<std::string>& uids,
           const std::vector<std::string>& phone_numbers, bool latest_status, int32_t unread_count,
           int64_t latest_time)
    : id_(id),
      type_(type),
      uids_(uids),
      phone_numbers_(phone_numbers),
      latest_status_(latest_status),
      unread_count_(unread_count),
      latest_time_(latest_time) {}

bool Call::InitWithJsonOrDie(const std::string& json) {
  Json object;
  // The text is parsed into a local value, so a failure leaves the call as it was.
  if (!ParseModelJson(json, "Call InitWithJson died with error ", &object)) return false;
  return InitWithJsonValue(object);
}

bool Call::InitWithJsonValue(const Json& object) {
  id_ = json::Text(object, kJsonKeyId);
  type_ = static_cast<Type>(json::Int32(object, kJsonKeyCategory));
  uids_.clear();
  phone_numbers_.clear();
  // A member may give a uid, a number, both or neither, so equal positions in the two lists need
  // not mean the same member.
  for (const Json& member : json::Array(object, kJsonKeyMembers)) {
    std::string uid = json::Text(member, kJsonKeyUid);
    if (!uid.empty()) uids_.push_back(std::move(uid));
    std::string mobile = json::Text(member, kJsonKeyMobile);
    if (!mobile.empty()) phone_numbers_.push_back(std::move(mobile));
  }
  latest_status_ = json::Flag(object, kJsonKeyLatestStatus);
  unread_count_ = json::Int32(object, kJsonKeyUnreadCount);
  latest_time_ = json::Seconds(object, kJsonKeyLatestTime);
  return true;
}

std::string Call::CallIdFromUidsAndNumbers(const std::vector<std::string>& uids,
                                           const std::vector<std::string>& phone_numbers) {
  std::vector<std::string> members = uids;
  members.insert(members.end(), phone_numbers.begin(), phone_numbers.end());
  // Sorting all members together makes uids {"b"} with number "a" give "a,b", the same as uids
  // {"a"} with number "b". Duplicates stay in and change the id.
  std::sort(members.begin(), members.end());
  std::string joined;
  for (size_t i = 0; i < members.size(); ++i) {
    if (i > 0) joined += ',';
    joined += members[i];
  }
  return Md5Hex(joined);
}

}  // namespace brixo
