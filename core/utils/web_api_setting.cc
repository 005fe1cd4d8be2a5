/*
 * Holds the identity values for web API requests and the one installed instance of them.
 * ResetInstance hands ownership to the slot, and GetInstance lends out a plain pointer to what it
 * holds.
 */
#include "core/utils/web_api_setting.h"

#include "core/utils/commons.h"
#include "core/utils/first_use.h"

namespace brixo {
namespace {

std::unique_ptr<WebApiSetting>& SettingSlot() {
  static FirstUse<std::unique_ptr<WebApiSetting>> slot;
  return *slot.Get();
}

}  // namespace

// Delegates to the full constructor with the application's own key and secret and the one-byte
// version.
WebApiSetting::WebApiSetting(const std::string& client_version, const std::string& device_id,
                             const std::string& store_from)
    : WebApiSetting(kWebApiKey(), kWebApiSecret(), client_version, std::string(1, '\x01'),
                    device_id, store_from) {}

WebApiSetting::WebApiSetting(const std::string& app_key, const std::string& app_secret,
                             const std::string& client_version, const std::string& version,
                             const std::string& device_id, const std::string& store_from)
    : app_key_(app_key),
      app_secret_(app_secret),
      client_version_(client_version),
      version_(version),
      device_id_(device_id),
      store_from_(store_from) {}

// Builds a plain WebApiSetting from the six strings, so a derived object's additions are not
// carried over.
std::unique_ptr<WebApiSetting> WebApiSetting::Clone() const {
  return std::make_unique<WebApiSetting>(app_key_, app_secret_, client_version_, version_,
                                         device_id_, store_from_);
}

WebApiSetting* WebApiSetting::GetInstance() { return SettingSlot().get(); }

// Pointers obtained earlier from GetInstance dangle after this call.
void WebApiSetting::ResetInstance(std::unique_ptr<WebApiSetting> setting) {
  SettingSlot() = std::move(setting);
}

}  // namespace brixo
