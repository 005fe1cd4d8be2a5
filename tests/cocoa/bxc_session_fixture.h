#ifndef BRIXO_TESTS_COCOA_BXC_SESSION_FIXTURE_H_
#define BRIXO_TESTS_COCOA_BXC_SESSION_FIXTURE_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cocoa/BXCDirector.h"
#include "cocoa/BXCTeam.h"
#include "cocoa/BXCToken.h"
#include "cocoa/BXCUser.h"
#include "core/utils/main_queue.h"
#include "core/xmpp/connection_state_handler.h"
#include "core/xmpp/xmpp_client.h"
#include "support/time_scale.h"
#include "tests/core/api/web_api_fixture.h"

namespace brixo::test {

inline const std::chrono::milliseconds kSessionWait = Scaled(kExpectedWait);

// The error a front reports for the service's "NOT_FOUND".
inline const BXCError kNotFound{BXC_OS_STATUS_ERROR_DOMAIN, 200, "NOT_FOUND"};

// A feed message of the robot to u1.
inline std::string FeedStanza(const std::string& id, const std::string& body) {
  return "<message type='headline' id='" + id +
         "' from='robot@brixo.test/x' to='u1@brixo.test'><body>" + body +
         "</body><bx_ft>3</bx_ft><bx_tt>2</bx_tt><bx_type>0</bx_type><bx_sid>s7</bx_sid>"
         "<tstamp>1700000100.750</tstamp></message>";
}

inline std::vector<std::string> UserIds(const std::vector<std::shared_ptr<BXCUser>>& users) {
  std::vector<std::string> ids;
  for (const auto& user : users) ids.push_back(user->userID());
  return ids;
}

// One completion of a success/failure operation.
struct BXCOutcome {
  int successes = 0;
  int failures = 0;
  bool on_main_thread = true;
  BXCError error;

  bool done() const { return successes + failures > 0; }
};

// Listens to the XMPP client next to the helpers under test: once it heard a
// change, every helper registered before it has posted its work.
class ConnectionWitness : public ConnectionStateHandler {
 public:
  void HandleConnectionStateChanged(XmppClient::ConnectionState) override { ++heard; }
  std::atomic<int> heard{0};
};

// The local test service and a framework session of one of its users.
class BXCSessionTest : public WebApiTest {
 protected:
  void SetUp() override {
    WebApiTest::SetUp();
    if (HasFatalFailure()) return;
    // Every test starts with empty caches, also when one process runs them all.
    std::filesystem::remove_all(std::string(getenv("XDG_DATA_HOME")) + "/Brixo/t1");
  }

  void TearDown() override {
    BXCDirector::resetDefaultDirector(nullptr);
    XmppClient::ResetSharedClient(nullptr);
    MainQueue::RunUntilIdle();
    WebApiTest::TearDown();
  }

  static std::shared_ptr<BXCUser> User(const std::string& uid) {
    return BXCUser::createWithUserID(uid, "name-" + uid, "User " + uid, uid + "@brixo.test",
                                     uid + ".png", 1, 1, "+49 " + uid, "Engineer", "R&D");
  }

  // A director of `uid` (not installed) with a short connect time-out.
  static std::shared_ptr<BXCDirector> Create(const std::string& uid = "u1", uint64_t permission = 0,
                                             const std::string& device_id = "dev-1") {
    const auto token =
        BXCToken::createWithUID(uid, "access-" + uid, "xmpp-" + uid, "secret-" + uid);
    const auto team = BXCTeam::createWithTeamID("t1", "Acme", "acme");
    auto director = BXCDirector::createWithToken(*token, *User(uid), *team, permission, "1",
                                                 device_id, "APPSTORE");
    EXPECT_NE(director, nullptr);
    if (director) director->connectTimeoutSeconds = ScaledSeconds(1);
    return director;
  }

  // Created, installed, fronts made and connected, as the sign-in does.
  static std::shared_ptr<BXCDirector> SignIn(const std::string& uid = "u1") {
    auto director = Create(uid);
    BXCDirector::resetDefaultDirector(director);
    director->resetManagers();
    const BXCOutcome connected =
        Run([&](auto success, auto failure) { director->connect(success, failure); });
    EXPECT_EQ(connected.successes, 1) << connected.error.localizedDescription;
    return director;
  }

  // Runs an operation whose success takes `Args` to its completion, then
  // drains the queue so that a second call would show.
  template <typename... Args, typename Start>
  static BXCOutcome Run(Start start) {
    BXCOutcome outcome;
    start(
        [&outcome](Args...) {
          ++outcome.successes;
          outcome.on_main_thread = outcome.on_main_thread && MainQueue::IsMainThread();
        },
        [&outcome](const BXCError& error) {
          ++outcome.failures;
          outcome.error = error;
          outcome.on_main_thread = outcome.on_main_thread && MainQueue::IsMainThread();
        });
    EXPECT_TRUE(MainQueue::RunUntil([&] { return outcome.done(); }, kSessionWait));
    MainQueue::RunUntilIdle();
    EXPECT_TRUE(outcome.on_main_thread);
    return outcome;
  }

  // Run for a success that takes one value: returns that value (empty when
  // the operation failed) and, when asked, the outcome.
  template <typename Value, typename Start>
  static Value RunFor(Start start, BXCOutcome* outcome = nullptr) {
    Value value{};
    const BXCOutcome ran = Run<Value>([&](auto success, auto failure) {
      start(
          [&value, success](Value received) {
            value = received;
            success(std::move(received));
          },
          failure);
    });
    if (outcome) *outcome = ran;
    return value;
  }

  void SetService(const Json& settings) {
    Json command = settings;
    command["op"] = "set";
    ASSERT_TRUE(json::Bool(service().Command(command), "ok")) << command.dump();
  }

  // Closes u1's connections from the server side and waits until `witness`
  // heard of it.
  void KickAndWait(const ConnectionWitness& witness, const std::string& uid = "u1") {
    const int before = witness.heard;
    ASSERT_TRUE(
        json::Bool(service().Command({{"op", "kick"}, {"uid", uid}, {"mode", "graceful"}}), "ok"));
    ASSERT_TRUE(MainQueue::RunUntil([&] { return witness.heard > before; }, kSessionWait));
    MainQueue::RunUntilIdle();
  }
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_COCOA_BXC_SESSION_FIXTURE_H_
