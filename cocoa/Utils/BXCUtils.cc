/*
 * Gathers helpers for the app layer: service addresses, file and thumbnail links, errors with
 * localized texts, session checks and random values. Hosts and base addresses are asked from the
 * core on each call and not stored here, so links should be built when they are needed. Team page
 * links and resized thumbnail links come back empty when a part they need is missing, so callers
 * must check for that. The one thing kept between calls is a random generator for each thread,
 * used to choose a host.
 */
#include "cocoa/Utils/BXCUtils.h"

#include <openssl/rand.h>

#include <array>
#include <random>
#include <string_view>
#include <utility>

#include "cocoa/BXCDirector.h"
#include "core/director/director.h"
#include "core/network/http_utils.h"
#include "core/network/tls_refusal.h"
#include "core/network/url_encoding.h"
#include "core/utils/color_utils.h"
#include "core/utils/commons.h"
#include "core/utils/crypto_library.h"
#include "core/utils/main_queue.h"
#include "core/utils/md5.h"
#include "core/utils/service_config.h"
#include "core/xmpp/auth_result.h"

namespace {

// Shared by the errors built from text alone, so callers can't tell those apart by code.
constexpr int64_t kErrorCode = 200;
constexpr int64_t kMinimumThumbSide = 10;

std::string XmppHostName(int number) {
  return "x" + std::to_string(number) + "." + BXC_BETA_XMPP_DOMAIN();
}

// "<w>x<h>", each side cut toward zero (out-of-range values read as 0).
std::string SizeText(int64_t width, int64_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// The name up to and including its last "_" before the last non-empty
// piece; nullopt when every piece is empty.
std::optional<std::string> ThumbPrefix(const std::string& thumb) {
  // Trailing underscores are skipped first. "a_b_100x80.png" gives "a_b_", and "a_b__" gives "a_"
  // because its last non-empty piece is "b". A name without an underscore before that piece gives
  // an empty prefix, which is different from nullopt.
  const size_t last_char = thumb.find_last_not_of('_');
  if (last_char == std::string::npos) return std::nullopt;
  const size_t underscore = thumb.rfind('_', last_char);
  return underscore == std::string::npos ? std::string() : thumb.substr(0, underscore + 1);
}

// "." and the last non-empty "." piece; nullopt when no "." comes before one.
std::optional<std::string> ThumbExtension(const std::string& thumb) {
  // "a_100x80.png" gives ".png", and so does "a_100x80.png..", since trailing dots are skipped and
  // cut off. "png" has no dot before its last piece and gives nullopt.
  const size_t last_char = thumb.find_last_not_of('.');
  if (last_char == std::string::npos) return std::nullopt;
  const size_t dot = thumb.rfind('.', last_char);
  if (dot == std::string::npos) return std::nullopt;
  return thumb.substr(dot, last_char - dot + 1);
}

std::string TeamPage(const std::string& path) {
  const std::string base = brixo::HttpUtils::SharedUtils()->BaseUrlForCurrentTeam();
  // Without a team address the result is empty, so no caller gets a bare path that looks like a
  // link.
  return base.empty() ? std::string() : base + path;
}

// One path segment from an outside id. Dots are unreserved, so an id of
// only dots is spelled out too: "." and ".." must not step in the path.
std::string PathSegment(const std::string& id) {
  // ".." becomes "%2E%2E" here, while "a.b" goes to PercentEncode, which leaves its dot as it is.
  // A slash in an id is encoded too, so the id stays one segment.
  if (!id.empty() && id.find_first_not_of('.') == std::string::npos) {
    std::string encoded;
    for (size_t i = 0; i < id.size(); ++i) encoded += "%2E";
    return encoded;
  }
  return brixo::PercentEncode(id);
}

}  // namespace

// Fixed to host 3, the upper end of the range BXCRandomXMPPHostName draws from.
std::string BXC_BETA_XMPP_HOST() { return XmppHostName(3); }

std::string BXC_BETA_XMPP_DOMAIN() { return brixo::XMPP_DOMAIN(); }

std::string BXC_BETA_XMPP_CHANNEL_DOMAIN() { return "channel." + BXC_BETA_XMPP_DOMAIN(); }

std::string BXC_BETA_BOX_URL() { return brixo::BETA_BOX_URL(); }

std::string BXC_UPLOAD_IMAGE_URL() { return brixo::UPLOAD_URL(); }

std::string BXC_UPLOAD_AUDIO_URL() { return BXC_BETA_BOX_URL() + "/upload/auto"; }

std::string BXC_USER_AVATAR_URL() {
  return brixo::ServiceConfig::Current()->object_storage_url() + "/bxavatar";
}

std::string BXC_SERVICE_AVATAR_URL() {
  return brixo::ServiceConfig::Current()->object_storage_url() + "/bxstatic";
}

BXCError BXCErrorWithNSString(const std::string& text) {
  return BXCError{BXC_OS_STATUS_ERROR_DOMAIN, kErrorCode, text};
}

// Turns a numeric code into an error with a localized text by searching two tables: connection and
// TLS refusals first, then sign-in refusals. The tables hold enum values, and the core's own
// functions convert them to codes for the comparison, so the numbers are not repeated here. A new
// refusal needs a row in its table, or it ends in the general text. The original code is kept in
// the error in every case.
BXCError BXCErrorFromCode(long long code, const std::string& host) {
  static constexpr struct {
    brixo::TlsRefusal refusal;
    const char* key;
  } kRefusals[] = {
      {brixo::TlsRefusal::kNone, "S_CONNECTION_NO_REPLY"},
      {brixo::TlsRefusal::kUntrustedIssuer, "S_TLS_UNTRUSTED_ISSUER"},
      {brixo::TlsRefusal::kWrongName, "S_TLS_WRONG_NAME"},
      {brixo::TlsRefusal::kExpired, "S_TLS_EXPIRED"},
      {brixo::TlsRefusal::kCaFileUnreadable, "S_TLS_CA_FILE_UNREADABLE"},
      {brixo::TlsRefusal::kFailed, "S_TLS_FAILED"},
  };
  static constexpr struct {
    brixo::XmppAuthResult result;
    const char* key;
  } kSignInRefusals[] = {
      {brixo::XmppAuthResult::kAuthenticationFailed, "S_XMPP_SIGN_IN_REFUSED"},
      {brixo::XmppAuthResult::kForeignAddress, "S_XMPP_FOREIGN_ADDRESS"},
      {brixo::XmppAuthResult::kIterationCountRefused, "S_XMPP_SIGN_IN_TOO_COSTLY"},
  };
  for (const auto& [refusal, key] : kRefusals) {
    if (brixo::TlsRefusalCode(refusal) == code) {
      // The host is offered to every text as its format argument.
      return BXCError{BXC_OS_STATUS_ERROR_DOMAIN, code, BXCFormatLocalizedString(key, {host})};
    }
  }
  for (const auto& [result, key] : kSignInRefusals) {
    if (brixo::XmppAuthResultCode(result) == code) {
      return BXCError{BXC_OS_STATUS_ERROR_DOMAIN, code, BXCFormatLocalizedString(key, {host})};
    }
  }
  // The number is added to the text so that a report of an unlisted code still identifies it: code
  // 42 ends in " 42".
  return BXCError{BXC_OS_STATUS_ERROR_DOMAIN, code,
                  BXCLocalizedString("S_UNKNOWN_ERROR_CODE") + " " + std::to_string(code)};
}

std::string BXCCurrentServiceHost() {
  const std::string team = brixo::HttpUtils::SharedUtils()->BaseUrlForCurrentTeam();
  const std::string_view scheme = "https://";
  // Cuts the eight characters of the scheme from the team address. An empty address, or one with
  // another scheme, falls back to the base domain.
  return team.starts_with(scheme) ? team.substr(scheme.size()) : brixo::BASE_DOMAIN();
}

BXCError BXCErrorFromUnknownCode(long long code) {
  return BXCErrorFromCode(code, BXCCurrentServiceHost());
}

BXCError BXCRestErrorWithBXCHTTPRestCode(BXCHTTPRestCode code) {
  // The REST code survives only as its text; the error's own code is kErrorCode.
  return BXCErrorWithNSString(NSStringFromBXCHTTPRestCode(code));
}

void BXCAssertTeamExists() {
  BXC_CHECK(BXCDirector::defaultDirector() != nullptr, "[BXCDirector defaultDirector] != nil");
}

std::shared_ptr<brixo::Director> BXCCurrentCoreDirector(
    const std::weak_ptr<brixo::Director>& core) {
  std::shared_ptr<brixo::Director> director = core.lock();
  // A director can still be alive after another has become the default, so a successful lock is
  // not enough. The returned pointer keeps it alive while the caller works with it.
  if (!director || director.get() != brixo::Director::DefaultDirector()) return nullptr;
  return director;
}

void BXCFailForReplacedSession(BXCFailureBlock failure) {
  if (!failure) return;
  // The failure goes through the main queue like other completions and isn't called directly from
  // here. With no failure block, nothing is posted.
  brixo::MainQueue::Post(
      [failure = std::move(failure)] { failure(BXCErrorWithNSString("NOT_FOUND")); });
}

std::function<void(bool ok, const std::string& error)> BXCCoreCompletion(BXCSuccessBlock success,
                                                                         BXCFailureBlock failure) {
  // The result runs one of the two blocks on the thread that calls it; there is no hop to the main
  // queue here. The error text is used only when `ok` is false.
  return [success = std::move(success), failure = std::move(failure)](bool ok,
                                                                      const std::string& error) {
    if (ok) {
      BXCInvoke(success);
    } else {
      BXCInvoke(failure, BXCErrorWithNSString(error));
    }
  };
}

std::optional<std::string> NSStringFromBXCHTTPMethodType(BXCHTTPMethodType type) {
  static constexpr std::array<const char*, 4> kNames = {"GET", "POST", "PUT", "DELETE"};
  // The type is an index into kNames, so the order of the names must match the enum's values: 2
  // gives "PUT", and 4 or more gives nullopt.
  if (type >= kNames.size()) return std::nullopt;
  return kNames[type];
}

std::string NSStringFromBXCHTTPRestCode(BXCHTTPRestCode code) {
  static constexpr std::pair<BXCHTTPRestCode, const char*> kKeys[] = {
      {BXCHTTPRestCodeOK, "S_RESTCODE_MSG_OK"},
      {BXCHTTPRestCodeInvalidInput, "S_RESTCODE_MSG_INVALID_INPUT"},
      {BXCHTTPRestCodeNotFound, "S_RESTCODE_MSG_NOT_FOUND"},
      {BXCHTTPRestCodeUserExist, "S_RESTCODE_MSG_USER_EXIST"},
      {BXCHTTPRestCodePasswordError, "S_RESTCODE_MSG_PASSWORD_ERROR"},
      {BXCHTTPRestCodeInvalidDisplayName, "S_RESTCODE_MSG_INVALID_DISPLAYNAME"},
      {BXCHTTPRestCodeUpdateUserError, "S_RESTCODE_MSG_UPDATE_USER_ERROR"},
      {BXCHTTPRestCodeSignatureError, "S_RESTCODE_MSG_SIGNATURE_ERROR"},
      {BXCHTTPRestCodePermissionDenied, "S_RESTCODE_MSG_PERMISSON_DENIED"},
      {BXCHTTPRestCodeSecurityGetError, "S_RESTCODE_MSG_SECURITY_GET_ERROR"},
  };
  for (const auto& [known, key] : kKeys) {
    if (known == code) return BXCLocalizedString(key);
  }
  // Codes without a row in the table share one general text, so the result is a message to show
  // and not a way to identify the code.
  return BXCLocalizedString("S_RESTCODE_MSG_UNKNOWN_CODE");
}

std::string BXCJIDUsernameFromUID(const std::string& uid) {
  return uid + "@" + BXC_BETA_XMPP_DOMAIN();
}

std::string BXCJIDUsernameFromChannelID(const std::string& channel_id) {
  return channel_id + "@" + BXC_BETA_XMPP_CHANNEL_DOMAIN();
}

std::string BXCRandomXMPPHostName() {
  // One generator per thread needs no lock and is seeded once, on the thread's first call.
  thread_local std::mt19937 generator{std::random_device{}()};
  // Both ends are included, so the hosts are x1, x2 and x3 under the XMPP domain.
  std::uniform_int_distribution<int> number(1, 3);
  return XmppHostName(number(generator));
}

std::string BXCImageURLWithPath(const std::string& path, const std::string& ext) {
  return BXC_BETA_BOX_URL() + "/" + path + "." + ext;
}

std::string BXCThumbURLWithSize(const std::string& path, const std::string& ext, double width,
                                double height) {
  // Sizes are cut and not rounded, so 80.9 by 60 gives "_80x60". No minimum side applies here,
  // unlike in BXCThumbURLWithThumb.
  return BXC_BETA_BOX_URL() + "/thumb/" + path + "_" +
         SizeText(BXCTruncatedInt64(width), BXCTruncatedInt64(height)) + "." + ext;
}

// Swaps the size inside an existing thumbnail name. For "a_100x80.png" with 5.9 by 200, the prefix
// is "a_" and the extension ".png"; the width is cut to 5 and raised to 10, which gives
// "a_10x200.png".
std::string BXCThumbURLWithThumb(const std::string& thumb, double width, double height) {
  const std::optional<std::string> prefix = ThumbPrefix(thumb);
  const std::optional<std::string> extension = ThumbExtension(thumb);
  if (!prefix || !extension) return std::string();
  const int64_t w = std::max(BXCTruncatedInt64(width), kMinimumThumbSide);
  const int64_t h = std::max(BXCTruncatedInt64(height), kMinimumThumbSide);
  return brixo::BETA_BOX_URL() + "/thumb/" + *prefix + SizeText(w, h) + *extension;
}

std::string BXCEntityDownloadURLWithPath(const std::string& path) {
  return BXC_BETA_BOX_URL() + "/" + path;
}

std::string BXCEntityURLWithEntityID(const std::string& entity_id) {
  return TeamPage("/files/" + PathSegment(entity_id));
}

std::string BXCEntityURLInChatWithEntityID(const std::string& entity_id, BXCChannelType type,
                                           const std::string& chat_id) {
  // Both ids are encoded one by one, so the slashes written here are the only ones in this part of
  // the path.
  const std::string page = PathSegment(chat_id) + "/files/" + PathSegment(entity_id);
  if (type == BXCChannelTypeIM) return TeamPage("/chats/" + page);
  if (type == BXCChannelTypeChannel) return TeamPage("/channels/" + page);
  // Other channel types have no page, which callers see as an empty string.
  return std::string();
}

std::string BXCRandomPassword() {
  static constexpr std::string_view kAlphabet =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // Bytes at or above the largest multiple of 62 are drawn again, so every
  // character is equally likely.
  constexpr unsigned kLimit = 256 - 256 % kAlphabet.size();
  constexpr size_t kLength = 6;
  std::string password;
  brixo::UseCryptoLibrary();
  // One draw of 16 bytes normally fills the six places; the loop draws again if too many bytes
  // were skipped.
  while (password.size() < kLength) {
    std::array<unsigned char, 16> bytes{};
    // A failed draw must not go on, since the array would still hold its zeros and each would turn
    // into "0".
    BXC_CHECK(RAND_bytes(bytes.data(), bytes.size()) == 1, "RAND_bytes");
    for (const unsigned char byte : bytes) {
      if (byte < kLimit && password.size() < kLength)
        password += kAlphabet[byte % kAlphabet.size()];
    }
  }
  return password;
}

std::string BXCMD5(const std::string& text) { return brixo::Md5Hex(text.c_str()); }

unsigned BXCLuckyNumberFromString(const std::string& text, int n) {
  return lucky_uint_from_string(text.c_str(), static_cast<unsigned>(n));
}
