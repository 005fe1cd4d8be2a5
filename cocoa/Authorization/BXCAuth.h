#ifndef BRIXO_COCOA_AUTHORIZATION_BXC_AUTH_H_
#define BRIXO_COCOA_AUTHORIZATION_BXC_AUTH_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cocoa/BXCTypes.h"

namespace brixo {
class Auth;
class Token;
}  // namespace brixo

class BXCDirector;
class BXCTeam;
class BXCToken;
class BXCUser;

// What a failed team lookup, sign-in or sign-out reports.
enum BXCAuthError : uint32_t {
  BXCAuthErrorTeamNotExist = 1,
  BXCAuthErrorRequestFailed = 2,
  BXCAuthErrorWrongPassword = 3,
  BXCAuthErrorPasswordNotInitialized = 4,
  BXCAuthErrorConnectFailed = 5,
  BXCAuthErrorInitDataFailed = 6,
  BXCAuthErrorRegisterPushFailed = 7,
  BXCAuthErrorUnregisterPushFailed = 8,
};

// The newest client the service offers.
struct BXCClientVersion {
  int64_t versionCode = 0;
  std::string versionName;
  std::string desc;
  bool typeIsZero = false;
  double type = 0;
  std::string path;
};

// The sign-in front: from no session to a connected one, and the account
// operations around it. Main thread; every callback runs there. The sign-in
// flows hold the front and the new session weakly: a front released during
// a flow ends it without a callback.
class BXCAuth : public std::enable_shared_from_this<BXCAuth> {
 public:
  // `reason` is what the user is told: the server's message, or the
  // unknown-code text with the reply code (the HTTP status, or -1, when no
  // reply came).
  using AuthFailureBlock = std::function<void(BXCAuthError error, const BXCError& reason)>;
  using SignInSuccessBlock =
      std::function<void(std::shared_ptr<BXCToken> token, std::shared_ptr<BXCUser> me,
                         std::shared_ptr<BXCDirector> director)>;
  using TeamBlock = std::function<void(std::shared_ptr<BXCTeam> team)>;
  using ClientVersionBlock = std::function<void(const BXCClientVersion& version)>;
  using PermissionBlock = std::function<void(int64_t permission)>;
  using TextBlock = std::function<void(const std::string& text)>;
  using FlagBlock = std::function<void(bool flag)>;
  using DeviceToken = std::optional<std::vector<uint8_t>>;

  // initWithClientVersion:deviceID:appChannelName: installs new request
  // settings and makes the new front the shared one.
  static std::shared_ptr<BXCAuth> createWithClientVersion(const std::string& clientVersion,
                                                          const std::string& deviceID,
                                                          const std::string& appChannelName);
  // setSharedAuth: installs the front's core sign-in front first, then
  // releases the previous shared front.
  static void setSharedAuth(std::shared_ptr<BXCAuth> auth);
  // Stops the process when there is none.
  static std::shared_ptr<BXCAuth> sharedAuth();
  static bool isInited();

  ~BXCAuth();
  BXCAuth(const BXCAuth&) = delete;
  BXCAuth& operator=(const BXCAuth&) = delete;

  const std::string& clientVersion() const { return clientVersion_; }
  const std::string& deviceID() const { return deviceID_; }
  const std::string& appChannelName() const { return appChannelName_; }

  // ---- Sign-in

  // signInWithUsername:password:team:remoteNotificationToken:success:failure:
  // Creates and installs a new session; success gets it (null when it was
  // replaced meanwhile) once it is connected and online.
  void signInWithUsername(const std::string& username, const std::string& password,
                          const BXCTeam& team, const DeviceToken& token, SignInSuccessBlock success,
                          AuthFailureBlock failure);
  // signInWithUsername:password:team:remoteNotificationToken:connectSuccess:getRequiredInitDataSuccess:failure:
  // Signs the installed session in again.
  void signInWithUsername(const std::string& username, const std::string& password,
                          const BXCTeam& team, const DeviceToken& token,
                          BXCSuccessBlock connectSuccess, BXCSuccessBlock initDataSuccess,
                          AuthFailureBlock failure);

  // ---- Account operations

  // getTeamBySubdomain:success:failure: the team keeps `subdomain` as given.
  void getTeamBySubdomain(const std::string& subdomain, TeamBlock success,
                          AuthFailureBlock failure) const;
  // initializePassword:success:failure: for the account of the last sign-in
  // that ended with BXCAuthErrorPasswordNotInitialized, else for the
  // installed session.
  void initializePassword(const std::string& password, BXCSuccessBlock success,
                          BXCFailureBlock failure);
  // getClientVersionSuccess:failure:
  void getClientVersion(ClientVersionBlock success, BXCFailureBlock failure) const;
  // getPermissionSuccess:failure: the mask is not stored.
  void getPermission(PermissionBlock success, BXCFailureBlock failure) const;

  // sendSMSSecurityCodeByMobileNum:sendSMSType:success:failure:
  void sendSMSSecurityCodeByMobileNum(const std::string& mobile, uint64_t sendSMSType,
                                      BXCSuccessBlock success, BXCFailureBlock failure) const;
  // applySignupByMobile:securityCode:success:failure: success gets the sign-up token.
  void applySignupByMobile(const std::string& mobile, const std::string& securityCode,
                           TextBlock success, BXCFailureBlock failure) const;
  // getMobileNumberByToken:success:failure:
  void getMobileNumberByToken(const std::string& token, TextBlock success,
                              BXCFailureBlock failure) const;
  // checkDomainIsExist:success:failure:
  void checkDomainIsExist(const std::string& subdomain, FlagBlock success,
                          BXCFailureBlock failure) const;
  // creatTeamWithDomain:ownerName:password:teamName:token:success:failure:
  void creatTeamWithDomain(const std::string& subdomain, const std::string& ownerName,
                           const std::string& password, const std::string& teamName,
                           const std::string& token, TeamBlock success,
                           BXCFailureBlock failure) const;

  // logoutWithOptionalRemoteNotificationToken:success:failure: unregisters
  // the token, disconnects, then signs out over HTTP. The session stays
  // installed.
  void logoutWithOptionalRemoteNotificationToken(const DeviceToken& token, BXCSuccessBlock success,
                                                 AuthFailureBlock failure) const;

  // ---- Older refresh operations; failures are passed on unchanged.

  // updateRosterAndServicesSuccess:failure:
  void updateRosterAndServices(BXCSuccessBlock success, BXCFailureBlock failure) const;
  // _updateRosterSuccess:failure: members, then their presence.
  void updateRoster(BXCSuccessBlock success, BXCFailureBlock failure) const;
  // _updateServicesSuccess:failure:
  void updateServices(BXCSuccessBlock success, BXCFailureBlock failure) const;
  // _syncMessagesSuccess:failure: the unread counters, then recent messages.
  void syncMessages(BXCSuccessBlock success, BXCFailureBlock failure) const;

  // The connect and presence time-out of the sessions this front creates.
  unsigned int connectTimeoutSeconds = 30;

 private:
  using TokenAndUserBlock =
      std::function<void(std::shared_ptr<BXCToken> token, std::shared_ptr<BXCUser> me)>;
  // What a sign-in that ended with code 201 leaves for the first password;
  // kept in memory only.
  struct PendingFirstPassword;

  BXCAuth(std::string clientVersion, std::string deviceID, std::string appChannelName);
  // `block`, run only while this front is alive.
  template <typename... Args>
  std::function<void(Args...)> WhileAlive(std::function<void(Args...)> block) const;

  // _signToHTTPServerWithUsername:password:teamID:subdomain:success:failure:
  void SignToHTTPServer(const std::string& username, const std::string& password,
                        const std::string& teamID, const std::string& subdomain,
                        TokenAndUserBlock success, AuthFailureBlock failure);
  // _initializeData:failure:
  void InitializeData(BXCSuccessBlock success, BXCFailureBlock failure) const;
  // _connectToXMPPServerAndSetMeOnline:failure:
  void ConnectToXMPPServerAndSetMeOnline(BXCSuccessBlock success, AuthFailureBlock failure) const;
  // Flow A from step 2: a new session, its database opened off the main
  // thread, then RunSession.
  void StartSession(const std::shared_ptr<BXCToken>& token, const std::shared_ptr<BXCUser>& me,
                    const BXCTeam& team, const DeviceToken& deviceToken, SignInSuccessBlock success,
                    AuthFailureBlock failure);
  // The new session installed, then the shared steps.
  void RunSession(const std::shared_ptr<BXCDirector>& director,
                  const std::shared_ptr<BXCToken>& token, const std::shared_ptr<BXCUser>& me,
                  const DeviceToken& deviceToken, SignInSuccessBlock success,
                  AuthFailureBlock failure);
  // Registers the push token when there is one, then runs `next`.
  static void RegisterPush(const std::string& uid, const DeviceToken& token,
                           std::function<void()> next, AuthFailureBlock failure);

  const std::string clientVersion_;
  const std::string deviceID_;
  const std::string appChannelName_;
  // Shared with the core's slot while installed.
  const std::shared_ptr<brixo::Auth> authHandler_;
  std::unique_ptr<PendingFirstPassword> pendingFirstPassword_;
};

#endif  // BRIXO_COCOA_AUTHORIZATION_BXC_AUTH_H_
