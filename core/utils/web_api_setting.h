#ifndef BRIXO_CORE_UTILS_WEB_API_SETTING_H_
#define BRIXO_CORE_UTILS_WEB_API_SETTING_H_

#include <memory>
#include <string>

namespace brixo {

// What every web API request carries in its headers and signature. One
// instance is installed at a time; installing another deletes the previous.
// Built, installed and read on the main thread only.
class WebApiSetting {
 public:
  WebApiSetting(const std::string& client_version, const std::string& device_id,
                const std::string& store_from);
  WebApiSetting(const std::string& app_key, const std::string& app_secret,
                const std::string& client_version, const std::string& version,
                const std::string& device_id, const std::string& store_from);
  virtual ~WebApiSetting() = default;

  std::unique_ptr<WebApiSetting> Clone() const;

  static WebApiSetting* GetInstance();
  static void ResetInstance(std::unique_ptr<WebApiSetting> setting);

  const std::string& app_key() const { return app_key_; }
  const std::string& app_secret() const { return app_secret_; }
  const std::string& client_version() const { return client_version_; }
  // One byte, 0x01.
  const std::string& version() const { return version_; }
  const std::string& device_id() const { return device_id_; }
  const std::string& store_from() const { return store_from_; }

 private:
  std::string app_key_;
  std::string app_secret_;
  std::string client_version_;
  std::string version_;
  std::string device_id_;
  std::string store_from_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_UTILS_WEB_API_SETTING_H_
