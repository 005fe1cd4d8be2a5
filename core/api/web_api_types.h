#ifndef BRIXO_CORE_API_WEB_API_TYPES_H_
#define BRIXO_CORE_API_WEB_API_TYPES_H_

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "core/network/tls_refusal.h"
#include "core/utils/json.h"

namespace brixo {

// The reply code of success.
inline constexpr int64_t kReplyCodeOk = 200;
// The reply code of a request refused for its input.
inline constexpr int64_t kReplyCodeInvalidInput = 401;

// What kind of SMS security code is asked for; sign-up, before any team is
// known, is 1. The value is sent as it is.
enum SendSmsType : int32_t { kSendSmsTypeSignup = 1 };

// The server's unread counters of one conversation.
struct UnreadMessage {
  int32_t show = 0;    // direct messages and mentions of the user
  int32_t unread = 0;  // every unread message
};
// Keyed by conversation id.
using UnreadMessageMap = std::map<std::string, UnreadMessage>;

// One reply as every operation reads it: the HTTP outcome and the
// {"code", "data"} envelope.
struct WebApiReply {
  // A transfer that ended with HTTP 200; false also when nothing was sent.
  bool arrived = false;
  // The HTTP status, -1 when none came.
  int64_t status = -1;
  // Why the secure connection was refused, when it was.
  TlsRefusal refusal = TlsRefusal::kNone;
  // The reply's "code"; 0 when the body had none.
  int64_t code = 0;
  // Empty on success; the transport's (or the local) reason when nothing
  // arrived, else the text of the reply code.
  std::string error;
  Json data;
  // The reply body as it came; empty when nothing arrived.
  std::string body;

  bool ok() const { return arrived && code == kReplyCodeOk; }
  // The numeric-code operations pass the reply code, or the status when no
  // reply came, or the refusal's own code when the connection was refused.
  int64_t CodeOrStatus() const {
    if (arrived) return code;
    return refusal != TlsRefusal::kNone ? TlsRefusalCode(refusal) : status;
  }
};

// The plain completion of an operation that reads no data.
using WebApiCompletion = std::function<void(bool success, const std::string& error)>;

}  // namespace brixo

#endif  // BRIXO_CORE_API_WEB_API_TYPES_H_
