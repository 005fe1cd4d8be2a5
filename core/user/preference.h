#ifndef BRIXO_CORE_USER_PREFERENCE_H_
#define BRIXO_CORE_USER_PREFERENCE_H_

#include <cstdint>
#include <map>
#include <string>

#include "core/utils/coding_interface.h"

namespace brixo {

// The signed-in user's notification settings, global and per channel.
class Preference : public CodingInterface {
 public:
  // The server's number; in a channel entry 0 means "as the global setting".
  enum PushNotificationType : int32_t { kFollowGlobal = 0 };
  static constexpr PushNotificationType kDefaultGlobalType = PushNotificationType{2};

  Preference() = default;

  // Channels already held keep their type even when the text lists them again.
  bool InitWithJsonOrDie(const std::string& json) override;
  // The same reading from a value already parsed.
  bool InitWithJsonValue(const Json& object);
  std::string ToJson() const override;

  PushNotificationType PushNotificationTypeForChannel(const std::string& channel_id) const;
  void SetPushNotificationTypeForChannel(const std::string& channel_id, PushNotificationType type);

  const std::string& uid() const { return uid_; }
  bool show_preview() const { return show_preview_; }
  PushNotificationType global_type() const { return global_type_; }
  const std::map<std::string, PushNotificationType>& channel_types() const {
    return channel_types_;
  }

  void set_uid(const std::string& uid) { uid_ = uid; }
  void set_show_preview(bool show_preview) { show_preview_ = show_preview; }
  void set_global_type(PushNotificationType type) { global_type_ = type; }

 private:
  std::string uid_;
  bool show_preview_ = true;
  PushNotificationType global_type_ = kDefaultGlobalType;
  std::map<std::string, PushNotificationType> channel_types_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_USER_PREFERENCE_H_
