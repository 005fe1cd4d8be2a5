/*
 * Runs the service script as a child process, with one pipe to its stdin and one from its stdout.
 * Start writes the completed scenario to a file, Spawn launches the child, and ReadReady learns
 * both ports from its "ready" event. Output is read only while a test calls in: ReadEvents cuts it
 * into JSON lines and appends them to events_, with a flag at the same index in taken_. Waits and
 * takes search that list, so an event that arrives while another is awaited is kept for later. No
 * lock guards this state.
 */
#include "support/test_service.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/utils/json_writer.h"
#include "support/test_environment.h"
#include "support/time_scale.h"

extern char** environ;

namespace brixo::test {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// How long Stop lets the service end by itself before it sends SIGKILL.
constexpr milliseconds kExitWait{2000};

// Never negative, because poll takes a negative timeout as no limit. Fractions are cut off: 0.4 ms
// left gives 0.
milliseconds Remaining(Clock::time_point deadline) {
  return std::max(milliseconds(0),
                  std::chrono::duration_cast<milliseconds>(deadline - Clock::now()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string PkiFile(const std::string& name) {
  return std::string(BRIXO_TEST_PKI_DIR) + "/" + name;
}

std::string CertificateName(TestService::Certificate certificate) {
  switch (certificate) {
    case TestService::Certificate::kOtherCa:
      return "other-server";
    case TestService::Certificate::kWrongHost:
      return "wrong-host";
    case TestService::Certificate::kExpired:
      return "expired";
    case TestService::Certificate::kServer:
      break;
  }
  return "server";
}

// Fills what the scenario leaves out from the test settings, so that the
// service signs and routes exactly as the code under test expects.
Json CompleteScenario(Json scenario) {
  const auto config = TestServiceConfig();
  Json positions = Json::array();
  for (const int position : config->signature_positions().value_or(ServiceConfig::Positions{})) {
    positions.push_back(position);
  }
  const std::pair<const char*, Json> defaults[] = {
      {"domain", config->service_domain()}, {"box_host", config->box_host()},
      {"app_key", config->app_key()},       {"app_secret", config->app_secret()},
      {"signature_positions", positions},
  };
  for (const auto& [key, value] : defaults) {
    // Only absent keys are filled, so a test can give the service a value that differs from the
    // client's settings.
    if (!scenario.contains(key)) scenario[key] = value;
  }
  return scenario;
}

// write may accept only part of the text, so `done` marks where the next call goes on. A false
// result can leave part of the text already sent.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::unique_ptr<TestService> TestService::Start(Options options) {
  Json scenario = options.scenario;
  if (!options.scenario_file.empty()) {
    const std::string path = options.scenario_file.front() == '/'
                                 ? options.scenario_file
                                 : TestSourceDir() + "/" + options.scenario_file;
    std::string error;
    if (!json::Parse(ReadFile(path), &scenario, &error)) {
      ADD_FAILURE() << "scenario " << path << ": " << error;
      return nullptr;
    }
  }
  std::unique_ptr<TestService> service(new TestService());
  service->scenario_ = CompleteScenario(std::move(scenario));
  service->domain_ = json::Text(service->scenario_, "domain");
  service->scenario_path_ = MakeTempDir("service") + "/scenario.json";
  service->certificate_ = options.certificate;
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the child opens it.
  std::ofstream(service->scenario_path_) << json::Write(service->scenario_);
  if (!service->Spawn()) {
    ADD_FAILURE() << "the local test service could not be started: " << BRIXO_TEST_PYTHON;
    return nullptr;
  }
  // On each early return the unique_ptr destroys the object, and its destructor stops a child that
  // runs but never became ready.
  if (!service->ReadReady()) {
    ADD_FAILURE() << "the local test service did not report \"ready\" with its ports within "
                  << kReadyWait.count() << " s";
    return nullptr;
  }
  return service;
}

std::unique_ptr<TestService> TestService::Start(const Json& scenario) {
  return Start(Options{scenario, "", Certificate::kServer});
}

std::unique_ptr<TestService> TestService::StartWithFile(const std::string& scenario_file) {
  return Start(Options{Json::object(), scenario_file, Certificate::kServer});
}

Json TestService::BasicScenario() {
  return json::ParseOrNull(ReadFile(TestSourceDir() + "/service/basic_scenario.json"));
}

std::string TestService::CaFile() { return PkiFile("ca.pem"); }

std::string TestService::OtherCaFile() { return PkiFile("other-ca.pem"); }

std::string TestService::AuthorityFolderWith(const std::string& ca_file) {
  const std::string folder = MakeTempDir("authorities");
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(ca_file.c_str(), "r"), &std::fclose);
  const std::unique_ptr<X509, void (*)(X509*)> ca(
      PEM_read_X509(file.get(), nullptr, nullptr, nullptr), &X509_free);
  char name[16];
  // OpenSSL finds an authority in a folder by its subject hash in eight hex digits and a counter:
  // hash 0x1a2b3c gives "001a2b3c.0".
  std::snprintf(name, sizeof name, "%08lx.0", X509_subject_name_hash(ca.get()));
  std::filesystem::copy_file(ca_file, folder + "/" + name);
  return folder;
}

bool TestService::Spawn() {
  int to_child[2];
  int from_child[2];
  // O_CLOEXEC keeps the four original descriptors out of the child; the dup2 copies on its stdin
  // and stdout do not carry the flag. If the child inherited the write end of its own stdin,
  // closing ours would never end that input.
  if (pipe2(to_child, O_CLOEXEC) != 0) return false;
  if (pipe2(from_child, O_CLOEXEC) != 0) {
    close(to_child[0]);
    close(to_child[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
  const std::string script = TestSourceDir() + "/service/local_service.py";
  const std::string name = CertificateName(certificate_);
  const std::string cert = PkiFile(name + ".pem");
  const std::string key = PkiFile(name + ".key");
  std::vector<std::string> args = {BRIXO_TEST_PYTHON, "-u", script,       "--cert",      cert,
                                   "--key",           key,  "--scenario", scenario_path_};
  // The ports are 0 until the first "ready" event, so the first launch leaves the choice to the
  // service and StartAgain asks for the same ones.
  if (xmpp_port_ > 0) {
    args.insert(args.end(), {"--xmpp-port", std::to_string(xmpp_port_), "--https-port",
                             std::to_string(https_port_)});
  }
  std::vector<char*> argv;
  // These pointers lead into `args`, which must stay unchanged until the spawn is done.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // Takes argv[0] as a path, without a PATH search, and returns the error number instead of
  // setting errno.
  const int result = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(to_child[0]);
  // While this process held a write end itself, reading would never report the end of the output.
  close(from_child[1]);
  stdin_fd_ = to_child[1];
  stdout_fd_ = from_child[0];
  // The pid is unspecified after a failed spawn; -1 keeps Stop and Kill from signalling an
  // unrelated process.
  if (result != 0) pid_ = -1;
  return result == 0;
}

bool TestService::ReadReady() {
  // Taking the event matters for StartAgain: its call skips the first launch's "ready" and waits
  // for the new one. The deadline goes in as it is, without the scaling WaitEvent applies.
  const auto ready = WaitUntil(IsEvent("ready"), Clock::now() + kReadyWait);
  if (!ready) return false;
  xmpp_port_ = json::Int32(*ready, "xmpp_port");
  https_port_ = json::Int32(*ready, "https_port");
  return xmpp_port_ > 0 && https_port_ > 0;
}

TestService::~TestService() { Stop(); }

// Asks the service to end, drains its output for up to kExitWait, then reaps it, by force if
// needed. Reading during the wait keeps a full pipe from blocking the child's exit.
void TestService::Stop() {
  if (stdin_fd_ >= 0) close(stdin_fd_);
  stdin_fd_ = -1;
  if (pid_ > 0) {
    // Closing stdin ends the service; its output ends when it exits.
    const auto deadline = Clock::now() + kExitWait;
    while (!output_ended_ && Clock::now() < deadline) ReadEvents(Remaining(deadline));
    // 0 means the child has not exited yet, even if its output has ended; any other result leaves
    // nothing to kill.
    if (waitpid(pid_, nullptr, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_ = -1;
  ClosePipes();
}

void TestService::ClosePipes() {
  if (stdin_fd_ >= 0) close(stdin_fd_);
  stdin_fd_ = -1;
  if (stdout_fd_ >= 0) close(stdout_fd_);
  stdout_fd_ = -1;
  // An unfinished line of a dead child must not run into the first line of the next one.
  partial_line_.clear();
}

void TestService::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  // Once reaped, the child writes nothing more, so the content of the pipe is final when it is
  // read below.
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  // What it wrote before it died.
  ReadAvailableEvents();
  ClosePipes();
}

bool TestService::StartAgain() {
  // ReadReady overwrites both members, so the old ports are kept here to compare with.
  const int xmpp_port = xmpp_port_;
  const int https_port = https_port_;
  // Reading to the end after Kill sets this flag; left set, ReadEvents would return -1 at once and
  // "ready" would never be seen.
  output_ended_ = false;
  if (!Spawn() || !ReadReady() || xmpp_port_ != xmpp_port || https_port_ != https_port) {
    ADD_FAILURE() << "the local test service did not start again on ports " << xmpp_port << " and "
                  << https_port;
    return false;
  }
  return true;
}

Json TestService::Command(Json command, std::chrono::milliseconds timeout) {
  // Ids keep counting across StartAgain, so an ack from before a restart cannot match a later
  // command.
  const int id = next_command_id_++;
  command["cmd_id"] = id;
  // With stdin closed or the write failing, no ack can be expected, so it returns null without
  // waiting.
  if (stdin_fd_ < 0 || !WriteAll(stdin_fd_, command.dump() + "\n")) return nullptr;
  const auto ack = WaitEvent(
      [id](const Json& event) {
        return json::Text(event, "event") == "ack" && json::Int32(event, "cmd_id") == id;
      },
      timeout);
  return ack.value_or(nullptr);
}

ssize_t TestService::ReadEvents(std::chrono::milliseconds timeout) {
  if (output_ended_ || stdout_fd_ < 0) return -1;
  pollfd fd{stdout_fd_, POLLIN, 0};
  // A timeout and a poll interrupted by a signal both count as nothing read; the caller's deadline
  // decides on another try.
  if (poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) return 0;
  char buffer[65536];
  const ssize_t n = read(stdout_fd_, buffer, sizeof buffer);
  if (n < 0) return errno == EINTR ? 0 : -1;
  if (n == 0) {
    output_ended_ = true;
    return -1;
  }
  // A read can end in mid-line: after {"a":1}, a newline and {"b", one event is stored and {"b"
  // waits here for the rest.
  partial_line_.append(buffer, static_cast<size_t>(n));
  size_t end;
  while ((end = partial_line_.find('\n')) != std::string::npos) {
    Json event;
    std::string error;
    if (json::Parse(std::string_view(partial_line_).substr(0, end), &event, &error)) {
      events_.push_back(std::move(event));
      // Must grow together with events_, since taken_[i] belongs to events_[i].
      taken_.push_back(false);
    } else {
      ADD_FAILURE() << "service output is not JSON: " << error;
    }
    // Runs for a line that failed to parse too, so the loop moves on and reports it once.
    partial_line_.erase(0, end + 1);
  }
  return n;
}

// Searches oldest first. A taken event is only flagged, not removed, so the positions EventsSince
// counts from never shift.
std::optional<Json> TestService::TakeMatching(const Predicate& predicate) {
  for (size_t i = 0; i < events_.size(); ++i) {
    if (!taken_[i] && predicate(events_[i])) {
      taken_[i] = true;
      return events_[i];
    }
  }
  return std::nullopt;
}

std::optional<Json> TestService::WaitEvent(const Predicate& predicate,
                                           std::chrono::milliseconds timeout) {
  return WaitUntil(predicate, Clock::now() + Scaled(timeout));
}

std::optional<Json> TestService::WaitUntil(const Predicate& predicate,
                                           std::chrono::steady_clock::time_point deadline) {
  while (true) {
    // Looks at the stored events before reading, as the wanted one may have come during an earlier
    // wait. With a deadline already past, only those are searched and the pipe is left alone.
    if (auto event = TakeMatching(predicate)) return event;
    if (Clock::now() >= deadline || ReadEvents(Remaining(deadline)) < 0) {
      return TakeMatching(predicate);
    }
  }
}

void TestService::ReadAvailableEvents() {
  // One read takes at most 65536 bytes, so a longer backlog needs several; 0 or -1 ends the loop.
  while (ReadEvents(milliseconds(0)) > 0) {
  }
}

std::optional<Json> TestService::TakeEvent(const Predicate& predicate) {
  ReadAvailableEvents();
  return TakeMatching(predicate);
}

std::vector<Json> TestService::Events() {
  ReadAvailableEvents();
  return events_;
}

std::vector<Json> TestService::EventsSince(size_t first) {
  ReadAvailableEvents();
  // With five events, a `first` of 3 returns the last two, and 5 or more returns none.
  if (first >= events_.size()) return {};
  return std::vector<Json>(events_.begin() + static_cast<std::ptrdiff_t>(first), events_.end());
}

// Uses the ports as they are now, so it is meaningful only after ReadReady has set them.
std::shared_ptr<const ServiceConfig> TestService::Config() const {
  ServiceConfig config = *TestServiceConfig();
  config.Set("ca_file", CaFile(), "test service");
  const std::string https = "127.0.0.1:" + std::to_string(https_port_);
  const std::string xmpp = "127.0.0.1:" + std::to_string(xmpp_port_);
  std::string entries;
  for (const char* host : {"x1.", "x2.", "x3."}) {
    // With domain brixo.test and XMPP port 40001, the first entry sends x1.brixo.test:5222 to port
    // 40001 on loopback. The trailing comma separates it from the next entry, and the HTTPS entry
    // closes the list.
    entries += host + domain_ + ":5222:" + xmpp + ",";
  }
  entries += ":443:" + https;
  config.Set("connect_to", entries, "test service");
  return std::make_shared<const ServiceConfig>(std::move(config));
}

void TestService::InstallConfig() const { ServiceConfig::Install(Config()); }

TestService::Predicate IsEvent(const std::string& name) {
  // Captures a copy of the name, because the predicate can outlive the caller's string.
  return [name](const Json& event) { return json::Text(event, "event") == name; };
}

TestService::Predicate IsConnection(const std::string& port, const std::string& state) {
  return [port, state](const Json& event) {
    return json::Text(event, "event") == "connection" && json::Text(event, "port") == port &&
           json::Text(event, "state") == state;
  };
}

TestService::Predicate IsStanza(const std::string& name, const std::string& type) {
  return [name, type](const Json& event) {
    return json::Text(event, "event") == "stanza" && json::Text(event, "name") == name &&
           (type.empty() || json::Text(event, "type") == type);
  };
}

TestService::Predicate IsRequest(const std::string& method, const std::string& target) {
  return [method, target](const Json& event) {
    return json::Text(event, "event") == "request" && json::Text(event, "method") == method &&
           json::Text(event, "target") == target;
  };
}

}  // namespace brixo::test
