#ifndef BRIXO_CORE_NETWORK_HTTP_UTILS_H_
#define BRIXO_CORE_NETWORK_HTTP_UTILS_H_

#include <memory>
#include <string>

#include "core/network/http_request.h"

namespace brixo {

// Why no signed request could be built.
inline constexpr const char kErrorNoRequestSettings[] = "no request settings";
inline constexpr const char kErrorServiceNotConfigured[] = "service not configured";
inline constexpr const char kErrorNotSignedIn[] = "not signed in";

// The keys a request is signed with: an access token and its secret.
struct SigningKey {
  std::string access_token;
  std::string secret;
};

// The signed-in session as requests to its team need it.
struct SigningSession {
  std::string subdomain;
  SigningKey key;
};

// Reads the current session: null when nobody is signed in, when its team or
// token is missing, or when its subdomain is no host-name label. The session
// root installs it: this folder knows no session of its own.
using SigningSessionSource = std::shared_ptr<const SigningSession> (*)();

// The signed header set, the signatures, the current team's address and the
// texts of the service's reply codes. Secrets, tokens and signatures never
// reach a log line.
class HttpUtils {
 public:
  static HttpUtils* SharedUtils();
  static void PurgeSharedUtils();
  static void SetSigningSessionSource(SigningSessionSource source);

  HttpUtils() = default;
  HttpUtils(const HttpUtils&) = delete;
  HttpUtils& operator=(const HttpUtils&) = delete;
  virtual ~HttpUtils() = default;

  // A request with the signed header set for `key`, signed with the method
  // word of `type`; its own type, address and bodies are left for the caller.
  // Null, with the reason in `problem`, without settings or service keys.
  std::unique_ptr<HttpRequest> GenBaseRequest(const SigningKey& key, HttpRequest::Type type,
                                              std::string* problem = nullptr) const;
  // The same for the current session; null without a session, team, token
  // or a team subdomain that is one host-name label.
  std::unique_ptr<HttpRequest> GenBaseRequestForCurrentTeam(HttpRequest::Type type,
                                                            std::string* problem = nullptr) const;

  // Empty when SignedRequestProblem() is not.
  std::string Signature(const SigningKey& key, long timestamp, HttpRequest::Type type) const;
  std::string SignatureForLogin(long timestamp) const;
  // Why nothing can be signed now: no settings, or no key, secret or digest
  // positions; empty when signing works.
  std::string SignedRequestProblem() const;

  std::string ToString(HttpRequest::Type type) const;
  // "https://<subdomain>.<service domain>"; empty without a usable team.
  std::string BaseUrlForCurrentTeam() const;
  std::string ErrorMessageFromStateCode(int code) const;
};

}  // namespace brixo

#endif  // BRIXO_CORE_NETWORK_HTTP_UTILS_H_
