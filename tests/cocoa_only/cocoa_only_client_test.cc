/*
 * Spawns the client program against the fixture's service and checks from outside that it exits
 * with 0 and that its message arrives. The service's settings become environment variables, laid
 * over this process's own environment, and the child's output comes back through one pipe. The
 * last test needs no service: it reads the client's source text and checks that its quoted
 * includes stay under cocoa/.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/service_fixture.h"
#include "support/test_environment.h"

extern char** environ;

namespace brixo::test {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kClientWait{60000};

// The environment of this process with `overrides` in force.
std::vector<std::string> Environment(const std::map<std::string, std::string>& overrides) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // An inherited entry is dropped when its name is overridden, so that the child doesn't see the
    // same name twice. Without an '=' the whole entry is taken as the name.
    if (!overrides.contains(text.substr(0, text.find('=')))) entries.push_back(text);
  }
  for (const auto& [name, value] : overrides) entries.push_back(name + "=" + value);
  return entries;
}

// `ended` is set when the pipe closes before the deadline. `exit_code` stays -1 unless the client
// then turns out to have exited by itself, so a failed start can't pass for a clean run.
struct ClientRun {
  bool ended = false;
  int exit_code = -1;
  std::string output;
};

// Runs the client to its end (or kills it at the deadline), with stdout and
// stderr collected.
ClientRun RunClient(const std::vector<std::string>& environment) {
  ClientRun run;
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  std::vector<char*> env;
  // The pointers reach into the strings of `environment`, which must stay unchanged until the
  // spawn. The null after them marks the end of the array.
  for (const std::string& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
  env.push_back(nullptr);
  char* argv[] = {const_cast<char*>(BRIXO_COCOA_ONLY_CLIENT), nullptr};
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, BRIXO_COCOA_ONLY_CLIENT, &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end has to go before reading starts. While it is open the pipe has no end
  // of file, and each run would last until the deadline.
  close(pipe_fds[1]);
  if (spawned != 0) {
    close(pipe_fds[0]);
    return run;
  }
  // The pipe closes when the client ends.
  const auto deadline = std::chrono::steady_clock::now() + kClientWait;
  pollfd reader{pipe_fds[0], POLLIN, 0};
  char buffer[4096];
  while (true) {
    // The time left is worked out anew for each poll, so a client that keeps printing can't
    // stretch the run past kClientWait.
    const auto left =
        std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || poll(&reader, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
    if (n <= 0) {
      run.ended = true;
      break;
    }
    run.output.append(buffer, static_cast<size_t>(n));
  }
  close(pipe_fds[0]);
  // The kill comes before waitpid, which would otherwise block on a client that is still running.
  // waitpid then collects the child in either case.
  if (!run.ended) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  if (run.ended && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  return run;
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) joined += (joined.empty() ? "" : ",") + text;
  return joined;
}

class CocoaOnlyClientTest : public ServiceFixture {
 protected:
  TestService::Options Options() const override {
    TestService::Options options;
    options.scenario_file = "service/auth_scenario.json";
    return options;
  }

  // The service's settings as BRIXO_<KEY> variables, and folders of its own.
  std::map<std::string, std::string> ClientSettings() {
    const auto config = service().Config();
    std::string positions;
    // Positions 3, 1 and 4 become "3,1,4". value() needs the settings to hold positions.
    for (const int position : config->signature_positions().value()) {
      positions += (positions.empty() ? "" : ",") + std::to_string(position);
    }
    std::map<std::string, std::string> settings = {
        {"BRIXO_SERVICE_DOMAIN", config->service_domain()},
        {"BRIXO_BOX_HOST", config->box_host()},
        {"BRIXO_SUPPORT_EMAIL", config->support_email()},
        {"BRIXO_APP_KEY", config->app_key()},
        {"BRIXO_APP_SECRET", config->app_secret()},
        {"BRIXO_SIGNATURE_POSITIONS", positions},
        {"BRIXO_CA_FILE", config->ca_file()},
        {"BRIXO_CONNECT_TO", Joined(config->connect_to())},
    };
    const std::string home = MakeTempDir("cocoa_only");
    // The client gets data, cache and config folders under a temporary home, so it doesn't touch
    // those of the user running the tests.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
      settings[name] = home + "/" + name;
      std::filesystem::create_directories(settings[name]);
    }
    return settings;
  }
};

TEST_F(CocoaOnlyClientTest, SignsInSendsAndEndsCleanly) {
  const ClientRun run = RunClient(Environment(ClientSettings()));
  EXPECT_TRUE(run.ended) << run.output;
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // The message is looked for at the service, because an exit code of 0 alone doesn't show that it
  // arrived.
  const std::optional<Json> sent = service().WaitEvent(IsStanza("message", "groupchat"));
  ASSERT_TRUE(sent.has_value());
  EXPECT_NE(json::Text(*sent, "xml").find("hello from a client of the object API alone"),
            std::string::npos);
}

TEST(CocoaOnlyClientSourceTest, IncludesOnlyObjectApiHeaders) {
  std::ifstream source(TestSourceDir() + "/cocoa_only/cocoa_only_client.cc");
  ASSERT_TRUE(source.is_open());
  // Matches quoted includes only, with blanks allowed around the '#', and keeps the path as group
  // 1. Includes in angle brackets aren't checked.
  const std::regex project_include(R"re(^\s*#\s*include\s*"([^"]*)")re");
  int project_includes = 0;
  for (std::string line; std::getline(source, line);) {
    std::smatch match;
    if (!std::regex_search(line, match, project_include)) continue;
    ++project_includes;
    // rfind from position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(match[1].str().rfind("cocoa/", 0), 0u) << line;
  }
  // Without this count the test would also pass if the pattern matched no line at all.
  EXPECT_GT(project_includes, 0);
}

}  // namespace
}  // namespace brixo::test
