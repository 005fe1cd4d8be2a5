#ifndef BRIXO_COCOA_BXC_NOTIFICATION_CENTER_H_
#define BRIXO_COCOA_BXC_NOTIFICATION_CENTER_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cocoa/BXCTypes.h"

// Registers the remote-push device token of the signed-in session. The
// callbacks run on the main queue.
class BXCNotificationCenter {
 public:
  // Created once, on first use.
  static std::shared_ptr<BXCNotificationCenter> sharedCenter();

  BXCNotificationCenter(const BXCNotificationCenter&) = delete;
  BXCNotificationCenter& operator=(const BXCNotificationCenter&) = delete;

  // registerRemoteNotificationWithUID:deviceToken:success:failure:
  // The uid is not used. A token under 32 bytes fails with "INVALID_INPUT"
  // and sends nothing.
  void registerRemoteNotificationWithUID(const std::string& uid,
                                         const std::vector<uint8_t>& deviceToken,
                                         BXCSuccessBlock success, BXCFailureBlock failure) const;
  // unregisterRemoteNotificationWithUID:deviceToken:success:failure:
  void unregisterRemoteNotificationWithUID(const std::string& uid,
                                           const std::vector<uint8_t>& deviceToken,
                                           BXCSuccessBlock success, BXCFailureBlock failure) const;

 private:
  BXCNotificationCenter() = default;

  // The first 32 bytes as 64 lower-case hexadecimal digits; nullopt when
  // there are fewer.
  static std::optional<std::string> deviceTokenStringFromToken(const std::vector<uint8_t>& token);
};

#endif  // BRIXO_COCOA_BXC_NOTIFICATION_CENTER_H_
