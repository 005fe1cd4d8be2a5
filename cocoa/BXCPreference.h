#ifndef BRIXO_COCOA_BXC_PREFERENCE_H_
#define BRIXO_COCOA_BXC_PREFERENCE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "core/user/preference.h"

// The signed-in user's notification settings.
class BXCPreference {
 public:
  // init: no uid, previews shown, global type 2, no channel entries.
  static std::shared_ptr<BXCPreference> create();
  // preferenceWithCorePreference: (copied through its JSON form)
  static std::shared_ptr<BXCPreference> preferenceWithCorePreference(
      const brixo::Preference& preference);

  BXCPreference(const BXCPreference&) = delete;
  BXCPreference& operator=(const BXCPreference&) = delete;

  std::string UID() const { return preference_->uid(); }
  bool isShowNotificationPreview() const { return preference_->show_preview(); }
  uint64_t pushNotificationSetting() const;
  // The channel's own type when it has one, else the global type.
  uint64_t pushNotificationSettingForChannelID(const std::string& channelID) const;

  void setUID(const std::string& UID) { preference_->set_uid(UID); }
  void setShowNotificationPreview(bool show) { preference_->set_show_preview(show); }
  void setPushNotificationSetting(uint64_t setting);

  const brixo::Preference& corePreference() const { return *preference_; }

 private:
  BXCPreference();

  std::unique_ptr<brixo::Preference> preference_;
};

#endif  // BRIXO_COCOA_BXC_PREFERENCE_H_
