/*
 * Drives the register and unregister calls of the shared notification center against scripted
 * replies, and checks both what the caller's blocks hear and what went out on the wire. Replies
 * are set up before the calls, the main queue is then pumped until the blocks have run, and the
 * recorded request events are read last. The blocks write into a local tally through a raw
 * pointer, so that tally has to outlive the queued work.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "cocoa/BXCNotificationCenter.h"
#include "cocoa/Utils/BXCUtils.h"
#include "support/time_scale.h"
#include "tests/core/api/web_api_fixture.h"

namespace brixo::test {
namespace {

constexpr char kRegisterPath[] = "/api/mobile/device/token/register";
constexpr char kUnregisterPath[] = "/api/mobile/device/token/unregister";

// Byte i holds the value i, so a wrong slice or order is visible in the hex text; past 256 bytes
// the values wrap round to 0.
std::vector<uint8_t> CountingBytes(size_t size) {
  std::vector<uint8_t> bytes(size);
  std::iota(bytes.begin(), bytes.end(), 0);
  return bytes;
}

struct Outcomes {
  int successes = 0;
  std::vector<BXCError> failures;

  BXCSuccessBlock Success() {
    return [this] { ++successes; };
  }
  BXCFailureBlock Failure() {
    return [this](const BXCError& error) { failures.push_back(error); };
  }
  size_t count() const { return successes + failures.size(); }
};

using BXCNotificationCenterTest = WebApiTest;

TEST_F(BXCNotificationCenterTest, SendsTheFirst32BytesAsHexDigits) {
  SignIn();
  Reply("PUT", kRegisterPath, {{"code", 200}});
  Reply("PUT", kUnregisterPath, {{"code", 1004}});
  const auto center = BXCNotificationCenter::sharedCenter();
  Outcomes registered;
  Outcomes unregistered;
  center->registerRemoteNotificationWithUID("u1", CountingBytes(32), registered.Success(),
                                            registered.Failure());
  // The 40-byte token differs from the other only by its tail, bytes 0x20 to 0x27. Both requests
  // must therefore carry the same body.
  center->unregisterRemoteNotificationWithUID("u1", CountingBytes(40), unregistered.Success(),
                                              unregistered.Failure());
  ASSERT_TRUE(MainQueue::RunUntil(
      [&] { return registered.count() == 1 && unregistered.count() == 1; }, Scaled(kExpectedWait)));
  // The wait stops as soon as both counts reach 1; draining the queue afterwards lets a second
  // completion show up in the checks below.
  MainQueue::RunUntilIdle();
  EXPECT_EQ(registered.successes, 1);
  EXPECT_EQ(unregistered.failures,
            (std::vector<BXCError>{BXCErrorWithNSString("SIGNATURE_ERROR")}));

  const std::string body =
      R"({"token": "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"})";
  const Json request = RequestEvent("PUT", kRegisterPath);
  EXPECT_EQ(json::Text(request, "body"), body);
  EXPECT_TRUE(json::Bool(request, "signature_ok"));
  EXPECT_EQ(json::Text(RequestEvent("PUT", kUnregisterPath), "body"), body);
}

TEST_F(BXCNotificationCenterTest, TokensUnder32BytesFailOnTheMainQueueWithoutARequest) {
  SignIn();
  Reply("PUT", kRegisterPath, {{"code", 200}});
  const auto center = BXCNotificationCenter::sharedCenter();
  Outcomes outcomes;
  for (size_t size = 0; size < 32; ++size) {
    center->registerRemoteNotificationWithUID("u1", CountingBytes(size), outcomes.Success(),
                                              outcomes.Failure());
    center->unregisterRemoteNotificationWithUID("u1", CountingBytes(size), outcomes.Success(),
                                                outcomes.Failure());
  }
  // The queue has not been pumped yet, so a zero count proves that failures are posted and not
  // delivered inside the call.
  EXPECT_EQ(outcomes.count(), 0u);
  center->registerRemoteNotificationWithUID("u1", {}, nullptr, nullptr);
  MainQueue::RunUntilIdle();
  EXPECT_EQ(outcomes.successes, 0);
  // Sizes 0 to 31 make 32 rounds of two calls, hence 64 failures. The extra call with null blocks
  // must pass without adding to them.
  EXPECT_EQ(outcomes.failures,
            std::vector<BXCError>(64, BXCError{"NSOSStatusErrorDomain", 200, "INVALID_INPUT"}));

  // A good token afterwards is the only request the service ever saw.
  center->registerRemoteNotificationWithUID("u1", CountingBytes(32), outcomes.Success(),
                                            outcomes.Failure());
  ASSERT_TRUE(CompletedOnce(outcomes.successes));
  RequestEvent("PUT", kRegisterPath);
  EXPECT_EQ(RequestEvents().size(), 1u);
}

}  // namespace
}  // namespace brixo::test
