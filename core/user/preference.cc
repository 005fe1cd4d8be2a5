/*
 * Reads and writes notification settings and works out which type applies to a channel. The
 * per-channel map holds the exceptions to the global type, and a lookup falls back to that type
 * when the map gives no answer of its own.
 */
#include "core/user/preference.h"

#include "core/utils/json_keys.h"
#include "core/utils/json_writer.h"

namespace brixo {
namespace {

const char kJsonKeyShowPreview[] = "notify_preview";
const char kJsonKeyNotificationType[] = "notify_mobile";
const char kJsonKeyChannels[] = "channels";

}  // namespace

bool Preference::InitWithJsonOrDie(const std::string& json) {
  Json object;
  if (!ParseModelJson(json, "Preference InitWithJson died with error ", &object)) return false;
  return InitWithJsonValue(object);
}

bool Preference::InitWithJsonValue(const Json& object) {
  uid_ = json::Text(object, kJsonKeyUid);
  show_preview_ = json::Flag(object, kJsonKeyShowPreview);
  global_type_ = static_cast<PushNotificationType>(json::Int32(object, kJsonKeyNotificationType));
  for (const Json& channel : json::Array(object, kJsonKeyChannels)) {
    // emplace adds and never overwrites, so the first of two entries for one channel wins, and
    // held channels missing from the list stay. A full reload needs a fresh object.
    channel_types_.emplace(
        json::Text(channel, kJsonKeyId),
        static_cast<PushNotificationType>(json::Int32(channel, kJsonKeyNotificationType)));
  }
  return true;
}

std::string Preference::ToJson() const {
  Json channels = Json::array();
  for (const auto& [channel_id, type] : channel_types_) {
    channels.push_back(Json{{kJsonKeyId, channel_id}, {kJsonKeyNotificationType, type}});
  }
  return json::Write(Json{{kJsonKeyUid, uid_},
                          {kJsonKeyShowPreview, show_preview_ ? 1 : 0},
                          {kJsonKeyNotificationType, global_type_},
                          {kJsonKeyChannels, channels}});
}

Preference::PushNotificationType Preference::PushNotificationTypeForChannel(
    const std::string& channel_id) const {
  const auto it = channel_types_.find(channel_id);
  // With a global type of 2, a channel stored as 0 or not stored gives 2, while one stored as 1
  // gives 1.
  if (it == channel_types_.end() || it->second == kFollowGlobal) return global_type_;
  return it->second;
}

void Preference::SetPushNotificationTypeForChannel(const std::string& channel_id,
                                                   PushNotificationType type) {
  // Storing kFollowGlobal keeps the entry instead of erasing it, so ToJson still lists the
  // channel.
  channel_types_[channel_id] = type;
}

}  // namespace brixo
