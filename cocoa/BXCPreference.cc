/*
 * Wraps a core preference object, owned by the wrapper alone, and exposes its push settings as
 * unsigned 64-bit numbers.
 */
#include "cocoa/BXCPreference.h"

#include "cocoa/BXCTypes.h"

BXCPreference::BXCPreference() : preference_(std::make_unique<brixo::Preference>()) {}

std::shared_ptr<BXCPreference> BXCPreference::create() {
  return std::shared_ptr<BXCPreference>(new BXCPreference());
}

std::shared_ptr<BXCPreference> BXCPreference::preferenceWithCorePreference(
    const brixo::Preference& preference) {
  std::shared_ptr<BXCPreference> wrapper = create();
  // The state crosses as JSON, so the wrapper keeps no reference to the argument.
  wrapper->preference_->InitWithJsonOrDie(preference.ToJson());
  return wrapper;
}

uint64_t BXCPreference::pushNotificationSetting() const {
  // The 32-bit step stops sign extension: -1 would come out as 4294967295, not
  // 18446744073709551615.
  return static_cast<uint32_t>(preference_->global_type());
}

uint64_t BXCPreference::pushNotificationSettingForChannelID(const std::string& channelID) const {
  return static_cast<uint32_t>(preference_->PushNotificationTypeForChannel(channelID));
}

void BXCPreference::setPushNotificationSetting(uint64_t setting) {
  preference_->set_global_type(
      static_cast<brixo::Preference::PushNotificationType>(BXCLowInt32(setting)));
}
