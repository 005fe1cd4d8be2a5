/*
 * Takes a user from login to a connected session and forwards account requests such as team
 * lookup, sign-up and passwords. One signInWithUsername creates and installs a director, stores
 * the start-up data, registers push and then connects; the other works on the installed director
 * and loads the data after connecting. The steps are chained through success callbacks that hold
 * BXCAuth weakly, and the director's generation tells whether a reply still belongs to the current
 * session. One BXCAuth at a time fills the shared slot, with its authHandler_ as the core's shared
 * Auth.
 */
#include "cocoa/Authorization/BXCAuth.h"

#include <optional>
#include <utility>

#include "cocoa/BXCCallManager.h"
#include "cocoa/BXCDirector.h"
#include "cocoa/BXCLocalFiles.h"
#include "cocoa/BXCNotificationCenter.h"
#include "cocoa/BXCServiceManager.h"
#include "cocoa/BXCTeam.h"
#include "cocoa/BXCToken.h"
#include "cocoa/BXCUser.h"
#include "cocoa/BXCUserManager.h"
#include "cocoa/Chat/BXCChatManager.h"
#include "cocoa/Utils/BXCUtils.h"
#include "core/api/web_api.h"
#include "core/auth/auth.h"
#include "core/auth/startup_data.h"
#include "core/chat/chat_manager.h"
#include "core/director/director.h"
#include "core/im/im.h"
#include "core/network/url_encoding.h"
#include "core/service/service.h"
#include "core/user/team.h"
#include "core/user/token.h"
#include "core/user/user.h"
#include "core/utils/commons.h"
#include "core/utils/main_queue.h"
#include "core/utils/web_api_setting.h"

// What a login without a password leaves for initializePassword: the team's subdomain and the
// token to set the first password with, as that login starts no session of its own.
struct BXCAuth::PendingFirstPassword {
  std::string subdomain;
  brixo::Token token;
};

namespace {

constexpr long long kReplyCodeWrongPassword = 8000;
// Arrives with ok set and a token, so SignToHTTPServer has to test for it on the success path.
constexpr long long kReplyCodeNoPassword = 201;
constexpr long long kReplyCodeNotFound = 404;
// What the first password reports when no request could be made.
constexpr long long kInitPasswordNoReply = 8013;
constexpr long long kMiscInitDataCount = 10;

// Returned by reference so that setSharedAuth can swap the pointer in place.
std::shared_ptr<BXCAuth>& SharedInstance() {
  static std::shared_ptr<BXCAuth> instance;
  return instance;
}

// Calls `failure` with `errors` on the main queue, as a request would.
template <typename Block, typename... Errors>
void PostFailure(const Block& failure, const Errors&... errors) {
  if (!failure) return;
  // The errors are copied into the closure because the caller's arguments may be gone when the
  // queue runs it. Posting also means that the caller gets the failure through the queue and not
  // from within its own call.
  brixo::MainQueue::Post([failure, errors...] { failure(errors...); });
}

// The host a request for the team of `subdomain` goes to.
std::string TeamHost(const std::string& subdomain) {
  return subdomain + "." + brixo::BASE_DOMAIN();
}

// The server's message for a reply code it names, else the words for a
// failure of a request to `host` that came with `code`.
BXCError ReplyCodeError(long long code, const std::string& host) {
  static constexpr BXCHTTPRestCode kNamed[] = {
      BXCHTTPRestCodeInvalidInput,       BXCHTTPRestCodeNotFound,
      BXCHTTPRestCodeUserExist,          BXCHTTPRestCodePasswordError,
      BXCHTTPRestCodeInvalidDisplayName, BXCHTTPRestCodeUpdateUserError,
      BXCHTTPRestCodeSignatureError,     BXCHTTPRestCodePermissionDenied,
      BXCHTTPRestCodeSecurityGetError,
  };
  for (const BXCHTTPRestCode named : kNamed) {
    if (named == code) {
      BXCError error = BXCRestErrorWithBXCHTTPRestCode(named);
      // Puts the server's code on the error, so a caller can compare it whatever code the named
      // error came with.
      error.code = code;
      return error;
    }
  }
  // Codes outside the list are worded with the host, so the user can be told which server the
  // request went to.
  return BXCErrorFromCode(code, host);
}

// A front's error as the user is told it. Fronts know no reply code, and
// give no text for an HTTP error status.
BXCError ShownError(const BXCError& error) {
  if (!error.localizedDescription.empty()) return error;
  // Replaces the whole error, so the domain and code of one without text do not reach the caller.
  return BXCErrorWithNSString(BXCLocalizedString("S_RESTCODE_MSG_UNKNOWN_CODE"));
}

std::shared_ptr<BXCDirector> RequiredDefaultDirector() {
  std::shared_ptr<BXCDirector> director = BXCDirector::defaultDirector();
  // For steps that need a session: the caller has to have installed a director before.
  BXC_CHECK(director != nullptr, "[BXCDirector defaultDirector]");
  return director;
}

// The four requests after the start-up data, each started from the
// previous one's success.
void RequestUserAndCallData(const std::shared_ptr<BXCDirector>& director, BXCSuccessBlock success,
                            BXCFailureBlock failed) {
  const std::shared_ptr<BXCUserManager> users = director->userManager();
  const std::shared_ptr<BXCCallManager> calls = director->callManager();
  // Without these managers the session is taken as replaced, and the caller hears of it through
  // failed.
  if (!users || !calls) return BXCFailForReplacedSession(std::move(failed));
  // The steps are written last to first because each closure captures the one after it. They run
  // as user statuses, preference, calling bill, missed calls; the first failure ends the chain
  // through failed.
  const auto missed_calls = [calls, success, failed] {
    // The count is dropped here; its arrival is what matters. success is called directly and so
    // has to be set. InitializeData gets WhileAlive wrappers, which are set even around an empty
    // block.
    calls->getNumMissedCall([success](uint64_t) { success(); }, failed);
  };
  const auto bill = [calls, missed_calls, failed] {
    calls->getMyCallingBill([missed_calls](std::shared_ptr<BXCCallingBill>) { missed_calls(); },
                            failed);
  };
  users->updateUsersStatus(
      [users, bill, failed] {
        // Capturing users keeps the manager alive until the second request has been started from
        // the first one's callback.
        users->getMyPreference([bill](std::shared_ptr<BXCPreference>) { bill(); }, failed);
      },
      failed);
}

BXCError TeamNotStoredError(const brixo::LocalFileFailure& failure) {
  // The text for the local failure becomes the cause inside the message that the team was not
  // stored.
  const std::string cause = BXCLocalFileFailureText(failure, "S_LOCAL_DATA_WRITE_FAILED");
  return BXCError{BXC_ERROR_DOMAIN, 0, BXCFormatLocalizedString("S_TEAM_NOT_STORED", {cause})};
}

// The start-up data in the caches: the voice messages, the unread counters
// and the four requests after them, for the session it was stored for.
void FinishInitializeData(uint64_t generation, long long code,
                          const brixo::WebApi::Models<brixo::Message>& messages,
                          const brixo::UnreadMessageMap& unread, const BXCSuccessBlock& success,
                          const BXCFailureBlock& failure) {
  brixo::Director* core = brixo::Director::DefaultDirector();
  const std::shared_ptr<BXCDirector> director = BXCDirector::defaultDirector();
  // Storing ran in the background, so another session may have been installed meanwhile. Then
  // nothing is written, because the counters and messages belong to the earlier one.
  if (core == nullptr || !director || brixo::Director::Generation() != generation) {
    return BXCInvoke(failure, ReplyCodeError(code, BXCCurrentServiceHost()));
  }
  for (const auto& message : messages)
    core->chat_manager()->DownloadVoiceMessage(*message, nullptr);
  // Without a chat manager the counters are skipped and the requests below still run.
  if (const std::shared_ptr<BXCChatManager> chat = director->chatManager()) {
    // The map is ordered by conversation id.
    for (const auto& [cid, counts] : unread) {
      // Zero sets nothing, and a negative count must not reach the cast, which would turn -1 into
      // 18446744073709551615.
      if (counts.show > 0) chat->setNumUnread(static_cast<uint64_t>(counts.show), cid);
      if (counts.unread > 0) chat->setNumAllUnread(static_cast<uint64_t>(counts.unread), cid);
    }
  }
  // Errors of the four requests pass through ShownError, so the caller gets a text even when the
  // front gave none.
  RequestUserAndCallData(director, success, [failure](const BXCError& error) {
    BXCInvoke(failure, ShownError(error));
  });
}

}  // namespace

// Makes the core handler without setting it up; createWithClientVersion calls Init on it before
// anyone else can reach it.
BXCAuth::BXCAuth(std::string clientVersion, std::string deviceID, std::string appChannelName)
    : clientVersion_(std::move(clientVersion)),
      deviceID_(std::move(deviceID)),
      appChannelName_(std::move(appChannelName)),
      authHandler_(std::make_shared<brixo::Auth>()) {}

BXCAuth::~BXCAuth() {
  // Clears the core's shared Auth when it is still this object's handler. A BXCAuth that has been
  // replaced finds its successor's handler there and leaves it alone. The test for WebApiSetting
  // comes first, so the shared Auth is not asked for once the settings are gone.
  if (brixo::WebApiSetting::GetInstance() != nullptr &&
      brixo::Auth::SharedAuth() == authHandler_.get()) {
    brixo::Auth::PurgeSharedAuth();
  }
}

std::shared_ptr<BXCAuth> BXCAuth::createWithClientVersion(const std::string& clientVersion,
                                                          const std::string& deviceID,
                                                          const std::string& appChannelName) {
  std::shared_ptr<BXCAuth> auth(new BXCAuth(clientVersion, deviceID, appChannelName));
  // Init comes before setSharedAuth, so the shared slots do not offer a handler that is not set
  // up.
  auth->authHandler_->Init(clientVersion, deviceID, appChannelName);
  setSharedAuth(auth);
  return auth;
}

void BXCAuth::setSharedAuth(std::shared_ptr<BXCAuth> auth) {
  // With a null auth the core slot is left as it is here. The previous BXCAuth still finds its own
  // handler there and purges it in its destructor, once the last owner lets go.
  if (auth) brixo::Auth::ResetSharedAuth(auth->authHandler_);
  // The previous front goes after the new core front is in, so it finds
  // the slot no longer its own.
  const std::shared_ptr<BXCAuth> previous = std::exchange(SharedInstance(), std::move(auth));
}

std::shared_ptr<BXCAuth> BXCAuth::sharedAuth() {
  // Callers that may run before a BXCAuth exists have to ask isInited first.
  BXC_CHECK(SharedInstance() != nullptr, "sharedInstance != nullptr");
  return SharedInstance();
}

bool BXCAuth::isInited() { return SharedInstance() != nullptr; }

// ---- Sign-in

// The flows hold the front weakly: once it is released, no callback runs.
template <typename... Args>
std::function<void(Args...)> BXCAuth::WhileAlive(std::function<void(Args...)> block) const {
  // Wraps a block so that it runs while this BXCAuth still exists and is dropped without a word
  // afterwards. It relies on weak_from_this, so the object has to be owned by a shared_ptr. The
  // wrapper itself is set even when the block is empty.
  return [weak = weak_from_this(), block = std::move(block)](Args... args) {
    if (!weak.expired()) BXCInvoke(block, args...);
  };
}

void BXCAuth::signInWithUsername(const std::string& username, const std::string& password,
                                 const BXCTeam& team, const DeviceToken& token,
                                 SignInSuccessBlock success, AuthFailureBlock failure) {
  // team is the caller's reference and may be gone when the login is answered, so the closure
  // keeps a BXCTeam of its own.
  const std::shared_ptr<BXCTeam> team_copy = BXCTeam::teamWithCoreTeam(team.coreTeam());
  // Wrapped once here, so StartSession and RunSession can pass failure on as it is.
  failure = WhileAlive(std::move(failure));
  SignToHTTPServer(
      username, password, team.teamID(), team.subdomain(),
      [weak = weak_from_this(), team_copy, token, success = WhileAlive(std::move(success)),
       failure](std::shared_ptr<BXCToken> http_token, std::shared_ptr<BXCUser> me) {
        if (const auto self = weak.lock())
          self->StartSession(http_token, me, *team_copy, token, success, failure);
      },
      failure);
}

void BXCAuth::StartSession(const std::shared_ptr<BXCToken>& token,
                           const std::shared_ptr<BXCUser>& me, const BXCTeam& team,
                           const DeviceToken& deviceToken, SignInSuccessBlock success,
                           AuthFailureBlock failure) {
  // Creates the director in the background and goes on in RunSession. Without a director the
  // sign-in ends as BXCAuthErrorInitDataFailed with the reason in not_started; if this BXCAuth is
  // gone, the chain stops and neither block is called.
  BXCDirector::createWithTokenInBackground(
      *token, *me, team, 0, clientVersion_, deviceID_, appChannelName_,
      [weak = weak_from_this(), token, me, deviceToken, success, failure](
          std::shared_ptr<BXCDirector> director, const BXCError& not_started) {
        const auto self = weak.lock();
        if (!self) return;
        if (!director) return BXCInvoke(failure, BXCAuthErrorInitDataFailed, not_started);
        self->RunSession(director, token, me, deviceToken, success, failure);
      });
}

void BXCAuth::RunSession(const std::shared_ptr<BXCDirector>& director,
                         const std::shared_ptr<BXCToken>& token, const std::shared_ptr<BXCUser>& me,
                         const DeviceToken& deviceToken, SignInSuccessBlock success,
                         AuthFailureBlock failure) {
  // Set before the connection is started, further down the chain in
  // ConnectToXMPPServerAndSetMeOnline.
  director->connectTimeoutSeconds = connectTimeoutSeconds;
  // The director has to be the default before InitializeData runs, because that notes the
  // generation of the current session and later stores into the default director.
  BXCDirector::resetDefaultDirector(director);
  director->resetManagers();
  BXC_LOG("BXCDirector me name is %s", director->me()->displayName().c_str());

  const std::weak_ptr<BXCAuth> weak = weak_from_this();
  // Holds the director weakly, so a pending sign-in does not keep a session alive. If another
  // director has become the default while connecting, success gets a null one along with the token
  // and user.
  const auto finish = [token, me, session = std::weak_ptr<BXCDirector>(director), success] {
    std::shared_ptr<BXCDirector> current = session.lock();
    if (current != BXCDirector::defaultDirector()) current = nullptr;
    BXCInvoke(success, token, me, current);
  };
  const auto connect = [weak, finish, failure] {
    if (const auto self = weak.lock()) self->ConnectToXMPPServerAndSetMeOnline(finish, failure);
  };
  // From here the order is start-up data, push registration, connection, finish. The first failure
  // ends the chain and reaches the caller under that step's own BXCAuthError value, such as
  // BXCAuthErrorInitDataFailed for the data.
  InitializeData(
      WhileAlive(BXCSuccessBlock([uid = me->userID(), deviceToken, connect, failure] {
        RegisterPush(uid, deviceToken, connect, failure);
      })),
      [failure](const BXCError& error) { BXCInvoke(failure, BXCAuthErrorInitDataFailed, error); });
}

// Signs in on the director that is already installed and creates none. The order differs from the
// other overload: login, push registration and connection come first, then connectSuccess is
// called, and initDataSuccess follows when the start-up data is in. A failure after connectSuccess
// is therefore possible and comes as BXCAuthErrorInitDataFailed.
void BXCAuth::signInWithUsername(const std::string& username, const std::string& password,
                                 const BXCTeam& team, const DeviceToken& token,
                                 BXCSuccessBlock connectSuccess, BXCSuccessBlock initDataSuccess,
                                 AuthFailureBlock failure) {
  const std::weak_ptr<BXCAuth> weak = weak_from_this();
  failure = WhileAlive(std::move(failure));
  const auto init_data = [weak, connectSuccess, initDataSuccess = WhileAlive(initDataSuccess),
                          failure] {
    // Locking keeps this BXCAuth alive through connectSuccess, so InitializeData can still be
    // called if that block drops the caller's reference.
    const auto self = weak.lock();
    if (!self) return;
    BXCInvoke(connectSuccess);
    self->InitializeData(initDataSuccess, [failure](const BXCError& error) {
      BXCInvoke(failure, BXCAuthErrorInitDataFailed, error);
    });
  };
  const auto connect = [weak, init_data, failure] {
    if (const auto self = weak.lock()) self->ConnectToXMPPServerAndSetMeOnline(init_data, failure);
  };
  SignToHTTPServer(
      username, password, team.teamID(), team.subdomain(),
      [weak, token, connect, failure](std::shared_ptr<BXCToken> http_token,
                                      std::shared_ptr<BXCUser> me) {
        if (weak.expired()) return;
        // The director is looked up when the login is answered, so the one installed by then
        // receives the new user and token. Both are set before push registration and connection
        // start.
        const std::shared_ptr<BXCDirector> director = RequiredDefaultDirector();
        director->setMe(*me);
        director->setToken(*http_token);
        RegisterPush(me->userID(), token, connect, failure);
      },
      failure);
}

void BXCAuth::SignToHTTPServer(const std::string& username, const std::string& password,
                               const std::string& teamID, const std::string& subdomain,
                               TokenAndUserBlock success, AuthFailureBlock failure) {
  // Forgets what an earlier login left, so initializePassword cannot set a password with the token
  // of another attempt.
  pendingFirstPassword_.reset();
  authHandler_->PostLoginRequest(
      username, password, teamID, subdomain,
      [weak = weak_from_this(), subdomain, success, failure](bool ok, long long code,
                                                             std::unique_ptr<brixo::Token> token,
                                                             std::unique_ptr<brixo::User> me) {
        const auto self = weak.lock();
        if (!self) return;
        if (!ok) {
          // Code 8000 is reported as a wrong password and any other refusal as a failed request;
          // the error text names the team's host in both cases where the server's code has no text
          // of its own.
          return BXCInvoke(failure,
                           code == kReplyCodeWrongPassword ? BXCAuthErrorWrongPassword
                                                           : BXCAuthErrorRequestFailed,
                           ReplyCodeError(code, TeamHost(subdomain)));
        }
        if (code == kReplyCodeNoPassword) {
          // The login was accepted but the account has no password yet. The token is kept for
          // initializePassword, and the caller gets a failure because no session is started; it
          // has to set the password first.
          self->pendingFirstPassword_ =
              std::make_unique<PendingFirstPassword>(PendingFirstPassword{subdomain, *token});
          return BXCInvoke(failure, BXCAuthErrorPasswordNotInitialized,
                           ReplyCodeError(code, TeamHost(subdomain)));
        }
        BXCInvoke(success, BXCToken::tokenWithCoreToken(*token), BXCUser::userWithCoreUser(*me));
      });
}

void BXCAuth::RegisterPush(const std::string& uid, const DeviceToken& token,
                           std::function<void()> next, AuthFailureBlock failure) {
  // Without a device token there is nothing to register and next runs at once, within this call,
  // so it has to be set.
  if (!token) return next();
  BXCNotificationCenter::sharedCenter()->registerRemoteNotificationWithUID(
      uid, *token, std::move(next), [failure](const BXCError& error) {
        BXCInvoke(failure, BXCAuthErrorRegisterPushFailed, ShownError(error));
      });
}

void BXCAuth::InitializeData(BXCSuccessBlock success, BXCFailureBlock failure) const {
  BXC_LOG("!!!---!!!---!!!--- %d", brixo::WebApiSetting::GetInstance() == nullptr ? 1 : 0);
  // Noted before the request goes out. If it was 4 then and is 5 when the reply comes, another
  // session has been installed and the data must not be stored in it.
  const uint64_t generation = brixo::Director::Generation();
  brixo::WebApi::Api()->GetMiscInitData(
      0, kMiscInitDataCount,
      [generation, success, failure](
          bool ok, long long code, long long permission, long long timestamp,
          brixo::WebApi::Models<brixo::User> new_members,
          brixo::WebApi::Models<brixo::User> updated_members,
          brixo::WebApi::Models<brixo::User> deleted_members,
          brixo::WebApi::Models<brixo::Service> services,
          brixo::WebApi::Models<brixo::Channel> channels, brixo::WebApi::Models<brixo::IM> sessions,
          brixo::WebApi::Models<brixo::Message> messages, brixo::UnreadMessageMap unread,
          const std::string&) {
        // A shared pointer, because storing goes on in the background after this callback has
        // returned.
        const std::shared_ptr<brixo::Director> core = brixo::Director::SharedDefaultDirector();
        // The data belongs to the session the request was made for.
        if (!ok || !core || brixo::Director::Generation() != generation) {
          return BXCInvoke(failure, ReplyCodeError(code, BXCCurrentServiceHost()));
        }
        // Set before storing starts, so the permission stays in place even if the data cannot be
        // stored.
        core->set_permission(permission);
        // Gathers the callback's separate arguments into the form StartupData takes; the lists are
        // moved, since they can be long.
        brixo::WebApi::MiscInitData init;
        init.timestamp = timestamp;
        init.new_members = std::move(new_members);
        init.updated_members = std::move(updated_members);
        init.deleted_members = std::move(deleted_members);
        init.services = std::move(services);
        init.channels = std::move(channels);
        init.sessions = std::move(sessions);
        init.messages = std::move(messages);
        // The unread counters are not put into init. They travel in the closure and are applied by
        // FinishInitializeData once the rows are stored.
        brixo::StartupData::StoreInBackground(
            core, std::move(init),
            [generation, code, unread = std::move(unread), success, failure](
                std::shared_ptr<brixo::WebApi::Models<brixo::Message>> stored,
                const std::optional<brixo::LocalFileFailure>& not_stored) {
              // Part of a team is not shown as the team.
              if (not_stored) return BXCInvoke(failure, TeamNotStoredError(*not_stored));
              // The generation goes along to be compared a second time, as the session may also
              // change while the data is being stored.
              FinishInitializeData(generation, code, *stored, unread, success, failure);
            });
      });
}

void BXCAuth::ConnectToXMPPServerAndSetMeOnline(BXCSuccessBlock success,
                                                AuthFailureBlock failure) const {
  // Connects the default director and then sets the user online; success runs when the status
  // request has succeeded, not when the connection stands. A default director has to be installed.
  const std::shared_ptr<BXCDirector> director = RequiredDefaultDirector();
  // Serves both the connection and the status request. The host is read now and kept by value, so
  // the message can name it even if the director is gone when the failure arrives.
  const BXCFailureBlock failed =
      WhileAlive(BXCFailureBlock([failure, host = director->XMPPHost()](const BXCError& error) {
        // The client's fixed texts say only that XMPP failed: the user is
        // told which server did not answer.
        BXCInvoke(
            failure, BXCAuthErrorConnectFailed,
            error.domain == BXC_ERROR_DOMAIN ? BXCErrorFromCode(-1, host) : ShownError(error));
      }));
  // Held weakly, so a callback waiting inside the director does not keep that director alive. If
  // it is gone, or has no user manager, the step counts as failed.
  director->connect(WhileAlive(BXCSuccessBlock([session = std::weak_ptr<BXCDirector>(director),
                                                success = WhileAlive(std::move(success)), failed] {
                      const auto current = session.lock();
                      const auto users = current ? current->userManager() : nullptr;
                      if (!users) return BXCInvoke(failed, BXCError{});
                      users->setUserStatus(BXCStatusTypeOnline, success, failed);
                    })),
                    failed);
}

// ---- Account operations

void BXCAuth::getTeamBySubdomain(const std::string& subdomain, TeamBlock success,
                                 AuthFailureBlock failure) const {
  // The name becomes the first part of a host name, so one that is not a single DNS label is
  // refused without a request: "my.team" would address a different host. The caller gets the same
  // result as for a team the server does not know.
  if (!brixo::IsDnsLabel(subdomain)) {
    return PostFailure(failure, BXCAuthErrorTeamNotExist,
                       ReplyCodeError(kReplyCodeNotFound, brixo::BASE_DOMAIN()));
  }
  authHandler_->CheckTeamSubdomain(
      subdomain, [subdomain, success, failure](bool ok, long long code, const std::string& team_id,
                                               const std::string& team_name, const std::string&) {
        if (!ok) {
          // A 404 means the team does not exist; any other code means the question was not
          // answered, and the caller is told the two apart.
          return BXCInvoke(
              failure,
              code == kReplyCodeNotFound ? BXCAuthErrorTeamNotExist : BXCAuthErrorRequestFailed,
              ReplyCodeError(code, TeamHost(subdomain)));
        }
        BXCInvoke(success, BXCTeam::teamWithTeamID(team_id, team_name, subdomain));
      });
}

void BXCAuth::initializePassword(const std::string& password, BXCSuccessBlock success,
                                 BXCFailureBlock failure) {
  brixo::WebApi::CodeCompletion completion = [weak = weak_from_this(), success, failure](
                                                 bool ok, long long code) {
    if (ok) {
      // Dropped after success alone, so a refused password can be tried again with the same token.
      // Unlike in the sign-in steps, the caller's blocks run even if this BXCAuth is gone.
      if (const auto self = weak.lock()) self->pendingFirstPassword_.reset();
      return BXCInvoke(success);
    }
    if (code == kReplyCodeNotFound) {
      // A 404 gets a text about the team instead of the general one for unknown codes.
      return BXCInvoke(failure, BXCError{BXC_OS_STATUS_ERROR_DOMAIN, kReplyCodeNotFound,
                                         BXCLocalizedString("S_CHECK_TEAM_ERROR_404")});
    }
    BXCInvoke(failure, BXCErrorFromUnknownCode(code));
  };
  // A login waiting for its first password goes first, even when a session is installed: its
  // subdomain and token are passed along. Otherwise the request is made for the installed session.
  if (pendingFirstPassword_) {
    return brixo::WebApi::Api()->PutInitPassword(password, pendingFirstPassword_->subdomain,
                                                 pendingFirstPassword_->token,
                                                 std::move(completion));
  }
  if (brixo::Director::DefaultDirector() != nullptr) {
    return brixo::WebApi::Api()->PutInitPassword(password, std::move(completion));
  }
  // With neither a pending login nor a session there is nobody to set the password for, so the
  // failure is posted without a request.
  PostFailure(failure, BXCErrorFromUnknownCode(kInitPasswordNoReply));
}

void BXCAuth::getClientVersion(ClientVersionBlock success, BXCFailureBlock failure) const {
  brixo::WebApi::Api()->GetClientVersion(
      [success, failure](bool ok, long long, long long version_code,
                         const std::string& version_name, const std::string& desc,
                         bool type_is_zero, long long type, const std::string& path,
                         const std::string& error) {
        if (!ok) return BXCInvoke(failure, BXCErrorWithNSString(error));
        BXCInvoke(success, BXCClientVersion{version_code, version_name, desc, type_is_zero,
                                            static_cast<double>(type), path});
      });
}

void BXCAuth::getPermission(PermissionBlock success, BXCFailureBlock failure) const {
  brixo::WebApi::Api()->GetPermisson(
      [success, failure](bool ok, const std::string& error, long long permission) {
        if (!ok) return BXCInvoke(failure, BXCErrorWithNSString(error));
        BXC_LOG(" Setup current team with permission %lld", permission);
        BXCInvoke(success, static_cast<int64_t>(permission));
      });
}

void BXCAuth::sendSMSSecurityCodeByMobileNum(const std::string& mobile, uint64_t sendSMSType,
                                             BXCSuccessBlock success,
                                             BXCFailureBlock failure) const {
  brixo::WebApi::Api()->PostSendSmsSecurityCode(
      mobile, static_cast<brixo::SendSmsType>(BXCLowInt32(sendSMSType)),
      BXCCoreCompletion(std::move(success), std::move(failure)));
}

void BXCAuth::applySignupByMobile(const std::string& mobile, const std::string& securityCode,
                                  TextBlock success, BXCFailureBlock failure) const {
  brixo::WebApi::Api()->PostApplySignupByMobile(
      mobile, securityCode,
      [success, failure](bool ok, const std::string& error, const std::string& token) {
        ok ? BXCInvoke(success, token) : BXCInvoke(failure, BXCErrorWithNSString(error));
      });
}

void BXCAuth::getMobileNumberByToken(const std::string& token, TextBlock success,
                                     BXCFailureBlock failure) const {
  brixo::WebApi::Api()->GetMobileNumberByToken(
      token, [success, failure](bool ok, const std::string& error, const std::string& mobile) {
        ok ? BXCInvoke(success, mobile) : BXCInvoke(failure, BXCErrorWithNSString(error));
      });
}

void BXCAuth::checkDomainIsExist(const std::string& subdomain, FlagBlock success,
                                 BXCFailureBlock failure) const {
  // The answer comes through success in both cases, true for a taken name and false for a free
  // one; failure is for a request that did not work.
  brixo::WebApi::Api()->GetCheckDomainIsExist(
      subdomain, [success, failure](bool ok, const std::string& error, bool taken) {
        ok ? BXCInvoke(success, taken) : BXCInvoke(failure, BXCErrorWithNSString(error));
      });
}

void BXCAuth::creatTeamWithDomain(const std::string& subdomain, const std::string& ownerName,
                                  const std::string& password, const std::string& teamName,
                                  const std::string& token, TeamBlock success,
                                  BXCFailureBlock failure) const {
  brixo::WebApi::Api()->PostCreateTeam(
      subdomain, ownerName, password, teamName, token,
      [success, failure](bool ok, const std::string& error, std::unique_ptr<brixo::Team> team) {
        // A reply without a team counts as a failure even when ok is set, because the team is
        // dereferenced next.
        if (!ok || !team) return BXCInvoke(failure, BXCErrorWithNSString(error));
        BXCInvoke(success, BXCTeam::teamWithCoreTeam(*team));
      });
}

// Undoes the sign-in in three steps: unregister push, disconnect from the chat server, log out
// over HTTP. Each starts from the success of the one before, so a failed step leaves the later
// ones undone; after a failed push step the user is still connected and logged in.
void BXCAuth::logoutWithOptionalRemoteNotificationToken(const DeviceToken& token,
                                                        BXCSuccessBlock success,
                                                        AuthFailureBlock failure) const {
  const std::shared_ptr<BXCDirector> director = RequiredDefaultDirector();
  // Holds the core handler itself and not this BXCAuth, so the HTTP logout still goes out if the
  // BXCAuth is released while disconnecting.
  const auto sign_out = [auth = authHandler_, success, failure] {
    BXC_LOG("Disconnected from XMPP server");
    auth->Logout([success, failure](bool ok, const std::string& error) {
      BXC_LOG("HTTP logout successed");
      ok ? BXCInvoke(success)
         : BXCInvoke(failure, BXCAuthErrorRequestFailed, ShownError(BXCErrorWithNSString(error)));
    });
  };
  const auto disconnect = [session = std::weak_ptr<BXCDirector>(director), sign_out, failure] {
    // The session may have ended while push was being unregistered; then there is nothing to
    // disconnect and the logout is reported as failed.
    const auto current = session.lock();
    if (!current) return BXCInvoke(failure, BXCAuthErrorConnectFailed, BXCErrorFromUnknownCode(0));
    current->disconnect(sign_out, [failure](const BXCError& error) {
      BXCInvoke(failure, BXCAuthErrorConnectFailed, ShownError(error));
    });
  };
  // No device token means no push registration to undo, so disconnecting starts at once.
  if (!token) return disconnect();
  const std::shared_ptr<BXCUser> me = director->me();
  // A director without a user is allowed for: the request then carries an empty user id.
  BXCNotificationCenter::sharedCenter()->unregisterRemoteNotificationWithUID(
      me ? me->userID() : std::string(), *token, disconnect, [failure](const BXCError& error) {
        BXCInvoke(failure, BXCAuthErrorUnregisterPushFailed, ShownError(error));
      });
}

// ---- Older refresh operations

void BXCAuth::updateRosterAndServices(BXCSuccessBlock success, BXCFailureBlock failure) const {
  // The services are asked for after the roster has succeeded. If this BXCAuth is released in
  // between, the chain stops and neither block is called.
  updateRoster(
      [weak = weak_from_this(), success, failure] {
        if (const auto self = weak.lock()) self->updateServices(success, failure);
      },
      failure);
}

void BXCAuth::updateRoster(BXCSuccessBlock success, BXCFailureBlock failure) const {
  const std::shared_ptr<BXCUserManager> users = BXCUserManager::defaultManager();
  if (!users) return BXCFailForReplacedSession(std::move(failure));
  // The user list comes first and the statuses follow from its success. The closure holds users,
  // so the manager lives until the second request has been made.
  users->getUsersList([users, success, failure](
                          BXCUserManager::Users) { users->updateUsersStatus(success, failure); },
                      failure);
}

void BXCAuth::updateServices(BXCSuccessBlock success, BXCFailureBlock failure) const {
  const std::shared_ptr<BXCServiceManager> services = BXCServiceManager::defaultManager();
  if (!services) return BXCFailForReplacedSession(std::move(failure));
  // The list handed to the callback is dropped; callers learn just that the request succeeded.
  services->listServices([success](BXCServiceManager::Services) { BXCInvoke(success); }, failure);
}

void BXCAuth::syncMessages(BXCSuccessBlock success, BXCFailureBlock failure) const {
  const std::shared_ptr<BXCChatManager> chat = BXCChatManager::sharedManager();
  if (!chat) return BXCFailForReplacedSession(std::move(failure));
  // The unread counters are fetched before the messages are synchronised, and a failure there
  // leaves the messages as they were.
  chat->getNumUnread(
      [chat, success, failure] { chat->syncRecentMessagesWithServer(success, failure); }, failure);
}
