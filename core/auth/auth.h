#ifndef BRIXO_CORE_AUTH_AUTH_H_
#define BRIXO_CORE_AUTH_AUTH_H_

#include <memory>
#include <string>

#include "core/api/web_api.h"

namespace brixo {

// The sign-in front, used before any session exists: installs the request
// settings and forwards the team lookup, sign-in and sign-out to the web API,
// passing their completions through untouched. Main thread only.
class Auth {
 public:
  Auth() = default;
  virtual ~Auth() = default;
  Auth(const Auth&) = delete;
  Auth& operator=(const Auth&) = delete;

  // The installed front, possibly null. Without request settings the check
  // is reported first.
  static Auth* SharedAuth();
  // Releases the installed front for `auth` (null allowed); installing the
  // installed one keeps it.
  static void ResetSharedAuth(std::shared_ptr<Auth> auth);
  static void PurgeSharedAuth();

  // Installs new request settings: every later request carries these in its
  // "client-version", "device-id" and "store-from" headers.
  void Init(const std::string& client_version, const std::string& device_id,
            const std::string& app_channel) const;

  void CheckTeamSubdomain(const std::string& subdomain,
                          WebApi::TeamLiteCompletion completion) const;
  void PostLoginRequest(const std::string& username, const std::string& password,
                        const std::string& team_id, const std::string& subdomain,
                        WebApi::LoginCompletion completion) const;
  void Logout(WebApiCompletion completion) const;
};

}  // namespace brixo

#endif  // BRIXO_CORE_AUTH_AUTH_H_
