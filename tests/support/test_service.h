#ifndef BRIXO_TESTS_SUPPORT_TEST_SERVICE_H_
#define BRIXO_TESTS_SUPPORT_TEST_SERVICE_H_

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/utils/json.h"
#include "core/utils/service_config.h"
#include "tests/support/time_scale.h"

namespace brixo::test {

// The local test service (tests/service/local_service.py) as a child
// process: XMPP and HTTPS on ephemeral loopback ports, JSON commands in,
// JSON events out. The command and event protocol is documented at the top
// of the service file.
class TestService {
 public:
  using Predicate = std::function<bool(const Json& event)>;
  static constexpr std::chrono::milliseconds kWait = kExpectedWait;

  enum class Certificate { kServer, kOtherCa, kWrongHost, kExpired };

  struct Options {
    // Inline scenario; missing "domain", "box_host", "app_key", "app_secret"
    // and "signature_positions" come from TestServiceConfig().
    Json scenario = Json::object();
    // A scenario file instead (relative paths start at TestSourceDir()).
    std::string scenario_file;
    Certificate certificate = Certificate::kServer;
  };

  // Null (with a test failure added) when the service is not ready in
  // kReadyWait.
  static std::unique_ptr<TestService> Start(Options options);
  static std::unique_ptr<TestService> Start(const Json& scenario);
  static std::unique_ptr<TestService> StartWithFile(const std::string& scenario_file);

  // Two users of a team "acme" sharing channel "c1", and a third user.
  static Json BasicScenario();

  // The test PKI made at build time.
  static std::string CaFile();
  static std::string OtherCaFile();
  // A new folder of authorities holding `ca_file`'s certificate under its
  // subject hash, as the system's folder holds its own (for SSL_CERT_DIR).
  static std::string AuthorityFolderWith(const std::string& ca_file);

  ~TestService();
  TestService(const TestService&) = delete;
  TestService& operator=(const TestService&) = delete;

  int xmpp_port() const { return xmpp_port_; }
  int https_port() const { return https_port_; }
  const std::string& domain() const { return domain_; }
  const Json& scenario() const { return scenario_; }

  // Ends the service at once with SIGKILL, as a crash would: its connections
  // and ports close with no word to anyone. Its events so far stay.
  void Kill();
  // After Kill: the service again on the same ports with the same scenario.
  // False (with a test failure added) when it is not ready in kReadyWait.
  bool StartAgain();

  // Sends one command and waits for its "ack" event; null when none came.
  // The ack always comes, but may queue behind a reply of many megabytes the
  // service is still writing on a loaded machine: the wait is a long one.
  Json Command(Json command, std::chrono::milliseconds timeout = kReadyWait);

  // The first event not taken before that matches; it is taken. WaitEvent
  // blocks up to `timeout` (times the test time scale), TakeEvent only looks
  // at what has arrived.
  std::optional<Json> WaitEvent(const Predicate& predicate,
                                std::chrono::milliseconds timeout = kWait);
  std::optional<Json> TakeEvent(const Predicate& predicate);
  // Every event so far, taken or not.
  std::vector<Json> Events();
  // The events from the `first` on (0 is the first of all), taken or not: a
  // test that reads them as they come copies each once.
  std::vector<Json> EventsSince(size_t first);
  // Reads what the service has reported so far: its reports go through a
  // pipe, and a full pipe stops it answering while a test waits elsewhere.
  void ReadAvailableEvents();

  // TestServiceConfig() plus ca_file (the test CA) and connect_to (every
  // HTTPS host and x1..x3.<domain>:5222 to this service).
  std::shared_ptr<const ServiceConfig> Config() const;
  void InstallConfig() const;

 private:
  TestService() = default;

  // On the ports the service had, if any.
  bool Spawn();
  bool ReadReady();
  // One read of the pipe within `timeout`: bytes read, 0 when none came,
  // -1 at the end of the output.
  ssize_t ReadEvents(std::chrono::milliseconds timeout);
  std::optional<Json> TakeMatching(const Predicate& predicate);
  std::optional<Json> WaitUntil(const Predicate& predicate,
                                std::chrono::steady_clock::time_point deadline);
  void Stop();
  void ClosePipes();

  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
  bool output_ended_ = false;
  std::string partial_line_;
  std::vector<Json> events_;
  std::vector<bool> taken_;
  int next_command_id_ = 1;
  int xmpp_port_ = 0;
  int https_port_ = 0;
  std::string domain_;
  Json scenario_;
  std::string scenario_path_;
  Certificate certificate_ = Certificate::kServer;
};

// Event predicates for WaitEvent and TakeEvent.
TestService::Predicate IsEvent(const std::string& name);
TestService::Predicate IsConnection(const std::string& port, const std::string& state);
TestService::Predicate IsStanza(const std::string& name, const std::string& type = "");
TestService::Predicate IsRequest(const std::string& method, const std::string& target);

}  // namespace brixo::test

#endif  // BRIXO_TESTS_SUPPORT_TEST_SERVICE_H_
