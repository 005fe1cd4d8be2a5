#ifndef BRIXO_COCOA_UTILS_BXC_UTILS_H_
#define BRIXO_COCOA_UTILS_BXC_UTILS_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "cocoa/BXCTypes.h"

namespace brixo {
class Director;
}

// ---- Constants

inline constexpr char BXC_ERROR_DOMAIN[] = "com.brixo.errordomain";
inline constexpr char BXC_ERROR_DOMAIN_REST[] = "BXC_ERROR_DOMAIN_REST";
inline constexpr char BXC_ERROR_DOMAIN_RUNTIME[] = "BXC_ERROR_DOMAIN_RUNTIME";
inline constexpr char BXC_OS_STATUS_ERROR_DOMAIN[] = "NSOSStatusErrorDomain";
inline constexpr int BXC_BETA_XMPP_HOST_PORT = 5222;
inline constexpr char BXC_XML_MESSAGE_ID_NAME[] = "client_message_id";

// Read from the service settings on every call.
std::string BXC_BETA_XMPP_HOST();
std::string BXC_BETA_XMPP_DOMAIN();
std::string BXC_BETA_XMPP_CHANNEL_DOMAIN();
std::string BXC_BETA_BOX_URL();
std::string BXC_UPLOAD_IMAGE_URL();
std::string BXC_UPLOAD_AUDIO_URL();
std::string BXC_USER_AVATAR_URL();
std::string BXC_SERVICE_AVATAR_URL();

enum BXCHTTPMethodType : uint64_t {
  BXCHTTPMethodTypeGET = 0,
  BXCHTTPMethodTypePOST = 1,
  BXCHTTPMethodTypePUT = 2,
  BXCHTTPMethodTypeDELETE = 3,
};

// The server reply codes that have a text of their own.
enum BXCHTTPRestCode : int64_t {
  BXCHTTPRestCodeOK = 200,
  BXCHTTPRestCodeInvalidInput = 401,
  BXCHTTPRestCodeNotFound = 404,
  BXCHTTPRestCodeUserExist = 1000,
  BXCHTTPRestCodePasswordError = 1001,
  BXCHTTPRestCodeInvalidDisplayName = 1002,
  BXCHTTPRestCodeUpdateUserError = 1003,
  BXCHTTPRestCodeSignatureError = 1004,
  BXCHTTPRestCodePermissionDenied = 1005,
  BXCHTTPRestCodeSecurityGetError = 2000,
};

// ---- Errors

// The error every front hands to its failure callback: status domain, code 200.
BXCError BXCErrorWithNSString(const std::string& text);
// A failure that came with a code and no text of the service's: no reply
// (-1) and each refused secure connection (the core's refusal codes) have a
// sentence that names `host`; any other code is reported as the service's.
BXCError BXCErrorFromCode(long long code, const std::string& host);
// The host of the current team, or the service's base host without one.
std::string BXCCurrentServiceHost();
// BXCErrorFromCode with BXCCurrentServiceHost().
BXCError BXCErrorFromUnknownCode(long long code);
BXCError BXCRestErrorWithBXCHTTPRestCode(BXCHTTPRestCode code);
// Stops the process unless a session is signed in.
void BXCAssertTeamExists();
// The core session of a front while it is still the installed one; null once
// another session (or none) was installed, so a front never reaches freed
// managers.
std::shared_ptr<brixo::Director> BXCCurrentCoreDirector(const std::weak_ptr<brixo::Director>& core);
// One of that session's core managers, kept alive with it; null as above.
template <typename Manager>
std::shared_ptr<Manager> BXCCurrentCoreManager(const std::weak_ptr<brixo::Director>& core,
                                               Manager* (brixo::Director::*manager)() const) {
  const std::shared_ptr<brixo::Director> director = BXCCurrentCoreDirector(core);
  if (!director) return nullptr;
  return std::shared_ptr<Manager>(director, ((*director).*manager)());
}
// What an operation of a front whose session was replaced reports: the
// failure gets "NOT_FOUND", on the main queue.
void BXCFailForReplacedSession(BXCFailureBlock failure);
// An operation on a front's core object: runs `body(*core)` at once, or,
// without a core (its session was replaced), fails as above. Only that
// failure path moves `failure`, so `body` may take it.
template <typename Core, typename Body>
void BXCWithCore(const std::shared_ptr<Core>& core, BXCFailureBlock& failure, Body&& body) {
  if (!core) return BXCFailForReplacedSession(std::move(failure));
  std::forward<Body>(body)(*core);
}
// A read or cache change on a front's core object: `body(*core)`, or an empty
// result without a core.
template <typename Core, typename Body>
auto BXCWithCore(const std::shared_ptr<Core>& core, Body&& body) {
  if (!core) return std::invoke_result_t<Body&&, Core&>();
  return std::forward<Body>(body)(*core);
}

// A core completion that calls `success`, or `failure` with
// BXCErrorWithNSString of the core's error text.
std::function<void(bool ok, const std::string& error)> BXCCoreCompletion(BXCSuccessBlock success,
                                                                         BXCFailureBlock failure);

// ---- Names and texts

std::optional<std::string> NSStringFromBXCHTTPMethodType(BXCHTTPMethodType type);
std::string NSStringFromBXCHTTPRestCode(BXCHTTPRestCode code);

// ---- XMPP addresses

std::string BXCJIDUsernameFromUID(const std::string& uid);
std::string BXCJIDUsernameFromChannelID(const std::string& channel_id);
std::string BXCRandomXMPPHostName();

// ---- File and page addresses

std::string BXCImageURLWithPath(const std::string& path, const std::string& ext);
std::string BXCThumbURLWithSize(const std::string& path, const std::string& ext, double width,
                                double height);
// The server's thumbnail name ("<prefix>_<w>x<h>.<ext>") at another size, at
// least 10 by 10; "" for a name without "." or without a non-empty "_" piece.
std::string BXCThumbURLWithThumb(const std::string& thumb, double width, double height);
std::string BXCEntityDownloadURLWithPath(const std::string& path);
// The pages need a signed-in team; without one they are "".
std::string BXCEntityURLWithEntityID(const std::string& entity_id);
// Type 1 channel or private group, 2 direct message; any other gives "".
std::string BXCEntityURLInChatWithEntityID(const std::string& entity_id, BXCChannelType type,
                                           const std::string& chat_id);

// ---- Other helpers

// Six characters from [0-9A-Za-z], from the system's secure generator.
std::string BXCRandomPassword();
// MD5 of the text up to its first NUL, 32 lower-case hexadecimal digits.
std::string BXCMD5(const std::string& text);
// The colour index of a name.
unsigned BXCLuckyNumberFromString(const std::string& text, int n);

// The app's wrappers of core objects, one per item, in order.
template <typename Items, typename Wrap>
auto BXCWrapEach(const Items& items, Wrap wrap) {
  using Item = typename Items::value_type;
  std::vector<std::decay_t<std::invoke_result_t<Wrap&, const Item&>>> wrappers;
  wrappers.reserve(items.size());
  for (const Item& item : items) wrappers.push_back(wrap(item));
  return wrappers;
}

#endif  // BRIXO_COCOA_UTILS_BXC_UTILS_H_
