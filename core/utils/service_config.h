#ifndef BRIXO_CORE_UTILS_SERVICE_CONFIG_H_
#define BRIXO_CORE_UTILS_SERVICE_CONFIG_H_

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brixo {

// Deployment settings, read once: compiled defaults, then the file
// $XDG_CONFIG_HOME/Brixo/service.conf ("key = value" lines), then BRIXO_<KEY>
// environment variables. The application key and secret are never compiled
// in and never appear in a problem text.
class ServiceConfig {
 public:
  using Positions = std::array<int, 8>;
  using EnvLookup = std::function<const char*(const char* name)>;

  struct Endpoint {
    std::string host;
    int port = 0;
  };

  // The settings in force; loaded from the default places on first use.
  static std::shared_ptr<const ServiceConfig> Current();
  // Replaces the settings in force (tests, or a program that loads its own).
  static void Install(std::shared_ptr<const ServiceConfig> config);

  // Compiled defaults, then `file_path` (skipped when missing), then `env`.
  static ServiceConfig Load(const std::string& file_path, const EnvLookup& env);
  static std::string DefaultFilePath();

  // Set one key from text; false (with a problem noted) for an unknown key
  // or a bad value.
  bool Set(const std::string& key, const std::string& value, const std::string& origin);

  const std::string& service_domain() const { return service_domain_; }
  const std::string& box_host() const { return box_host_; }
  const std::string& support_email() const { return support_email_; }
  const std::string& app_key() const { return app_key_; }
  const std::string& app_secret() const { return app_secret_; }
  const std::optional<Positions>& signature_positions() const { return signature_positions_; }
  const std::string& ca_file() const { return ca_file_; }
  // libcurl CONNECT_TO entries, "HOST:PORT:ADDRESS:PORT".
  const std::vector<std::string>& connect_to() const { return connect_to_; }
  // Base address of avatars and static pictures, no trailing '/'.
  const std::string& object_storage_url() const { return object_storage_url_; }
  // Voice recording source and playback sink as pipeline text; empty picks
  // the default device.
  const std::string& audio_source() const { return audio_source_; }
  const std::string& audio_sink() const { return audio_sink_; }
  // Every wait of the chat connection (send and sign-in time-outs, checks,
  // keep-alive, reconnect back-off) is this many times as long: 1 unless
  // set. Only for tests of the real program, which run an outage several
  // times a time-out in seconds; never shortened for users.
  double chat_time_scale() const { return chat_time_scale_; }

  // Where a connection to host:port really goes, when an entry redirects it.
  std::optional<Endpoint> ConnectTarget(const std::string& host, int port) const;

  // Broken lines, unknown keys, bad values and missing required keys, each
  // named by origin and key only.
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  ServiceConfig();

  void ReadFile(const std::string& path);
  void ReadEnvironment(const EnvLookup& env);
  void NoteMissingRequiredKeys();

  std::string service_domain_;
  std::string box_host_;
  std::string support_email_;
  std::string app_key_;
  std::string app_secret_;
  std::optional<Positions> signature_positions_;
  std::string ca_file_;
  std::vector<std::string> connect_to_;
  std::string object_storage_url_;
  std::string audio_source_;
  std::string audio_sink_;
  double chat_time_scale_ = 1;
  std::vector<std::string> problems_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_UTILS_SERVICE_CONFIG_H_
