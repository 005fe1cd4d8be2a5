/*
 * Turns a raw push token into hexadecimal text and hands it to the core's web API to register or
 * unregister the device. The two public methods differ only in the API member they pass to
 * SendToken, which either starts that operation or reports the failure. The shared object holds no
 * data of its own between calls.
 */
#include "cocoa/BXCNotificationCenter.h"

#include <utility>

#include "cocoa/Utils/BXCUtils.h"
#include "core/api/web_api.h"
#include "core/utils/main_queue.h"

namespace {

constexpr size_t kTokenBytes = 32;

using PushOperation = void (brixo::WebApi::*)(const std::string& device_token,
                                              brixo::WebApiCompletion completion);

// The token's text goes to the operation; a token too short to have one
// fails on the main queue, as a request would.
void SendToken(PushOperation operation, const std::optional<std::string>& token,
               BXCSuccessBlock success, BXCFailureBlock failure) {
  if (!token) {
    // Posted rather than called here, so a caller sees the same asynchronous failure whether or
    // not a request was made.
    brixo::MainQueue::Post([failure = std::move(failure)] {
      BXCInvoke(failure, BXCErrorWithNSString("INVALID_INPUT"));
    });
    return;
  }
  (brixo::WebApi::Api()->*operation)(*token,
                                     BXCCoreCompletion(std::move(success), std::move(failure)));
}

}  // namespace

std::shared_ptr<BXCNotificationCenter> BXCNotificationCenter::sharedCenter() {
  // The constructor is private, so make_shared could not reach it.
  static const std::shared_ptr<BXCNotificationCenter> shared(new BXCNotificationCenter());
  return shared;
}

void BXCNotificationCenter::registerRemoteNotificationWithUID(
    const std::string& /*uid*/, const std::vector<uint8_t>& deviceToken, BXCSuccessBlock success,
    BXCFailureBlock failure) const {
  SendToken(&brixo::WebApi::RegisterForRemoteIosNotification,
            deviceTokenStringFromToken(deviceToken), std::move(success), std::move(failure));
}

void BXCNotificationCenter::unregisterRemoteNotificationWithUID(
    const std::string& /*uid*/, const std::vector<uint8_t>& deviceToken, BXCSuccessBlock success,
    BXCFailureBlock failure) const {
  SendToken(&brixo::WebApi::UnregisterForRemoteIosNotification,
            deviceTokenStringFromToken(deviceToken), std::move(success), std::move(failure));
}

std::optional<std::string> BXCNotificationCenter::deviceTokenStringFromToken(
    const std::vector<uint8_t>& token) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // The loop below indexes 32 bytes unchecked, so this test must come first.
  if (token.size() < kTokenBytes) return std::nullopt;
  std::string text;
  for (size_t i = 0; i < kTokenBytes; ++i) {
    // High half first: byte 0x3a picks digits 3 and 10, giving "3a". The bytes are unsigned, so
    // both indexes stay within 0 to 15.
    text += kDigits[token[i] >> 4];
    text += kDigits[token[i] & 0x0f];
  }
  return text;
}
