/*
 * Joins a core session, its XMPP connection and the manager fronts into one director. Creation
 * initialises a core session and then registers a helper with the shared XMPP client, which passes
 * connection changes on to the delegates through the main queue. Installing a director moves its
 * core into the core's own default slot, and resetManagers may build the fronts only after that.
 * The default director and the call front are read from other threads, so each sits behind a
 * mutex.
 */
#include "cocoa/BXCDirector.h"

#include <mutex>
#include <optional>
#include <utility>

#include "cocoa/BXCCallManager.h"
#include "cocoa/BXCChannelManager.h"
#include "cocoa/BXCEntityManager.h"
#include "cocoa/BXCIMManager.h"
#include "cocoa/BXCLocalFiles.h"
#include "cocoa/BXCServiceManager.h"
#include "cocoa/BXCStarManager.h"
#include "cocoa/BXCTeam.h"
#include "cocoa/BXCToken.h"
#include "cocoa/BXCUser.h"
#include "cocoa/BXCUserManager.h"
#include "cocoa/Chat/BXCChatManager.h"
#include "cocoa/Utils/BXCUtils.h"
#include "core/director/director.h"
#include "core/user/team.h"
#include "core/user/token.h"
#include "core/user/user.h"
#include "core/utils/main_queue.h"
#include "core/utils/web_api_setting.h"
#include "core/xmpp/connection_state_handler.h"
#include "core/xmpp/xmpp_client.h"

namespace brixoios {

// Carries connection changes from the XMPP threads to the delegates. It
// never holds its director: a director released on an XMPP thread would
// unregister the helper from inside the client's walk.
class BXCDirectorHelper : public brixo::ConnectionStateHandler {
 public:
  using DelegateSet = BXCDelegateSet<BXCDirectorDelegate>;

  BXCDirectorHelper(std::weak_ptr<BXCDirector> director, std::shared_ptr<DelegateSet> delegates,
                    std::weak_ptr<brixo::XmppClient> client)
      : director_(std::move(director)),
        delegates_(std::move(delegates)),
        client_(std::move(client)) {}

  void HandleConnectionStateChanged(brixo::XmppClient::ConnectionState state) override {
    // Only asks whether the director is gone; locking it here could make this thread drop the last
    // reference.
    if (director_.expired()) return;
    const auto bxc_state = static_cast<BXCConnectionState>(static_cast<uint32_t>(state));
    // Read here, on the client's thread: by the time the main queue runs,
    // a reconnect may have cleared the error.
    const bool replaced = state == brixo::XmppClient::kDisconnected && WasReplaced();
    // Walks a copy of the set, and each block holds its delegate. A delegate removed after this
    // point therefore still gets this change.
    for (std::shared_ptr<BXCDirectorDelegate> delegate : delegates_->snapshot()) {
      brixo::MainQueue::Post(
          [director = director_, delegate = std::move(delegate), bxc_state, replaced] {
            // Both calls share one block, so nothing else on the main queue comes between the
            // reason and the change it explains.
            if (replaced) delegate->connectionWasReplaced(director.lock());
            delegate->connectionStateDidChanged(director.lock(), bxc_state);
          });
    }
  }

 private:
  // False when the client is already gone, so the change then arrives without a reason.
  bool WasReplaced() const {
    const std::shared_ptr<brixo::XmppClient> client = client_.lock();
    return client && client->error() == brixo::XmppClient::kErrorReplaced;
  }

  const std::weak_ptr<BXCDirector> director_;
  const std::shared_ptr<DelegateSet> delegates_;
  const std::weak_ptr<brixo::XmppClient> client_;
};

}  // namespace brixoios

namespace {

std::mutex& SlotMutex() {
  static std::mutex mutex;
  return mutex;
}

// Hold SlotMutex for every use of the returned reference; copy the pointer out to use it longer.
std::shared_ptr<BXCDirector>& Slot() {
  static std::shared_ptr<BXCDirector> slot;
  return slot;
}

// A core completion that calls `success`, or logs and calls `failure` with
// the fixed error `description`.
std::function<void(bool ok)> XmppCompletion(BXCSuccessBlock success, BXCFailureBlock failure,
                                            const char* function, int line, const char* operation,
                                            const char* description) {
  // The capture copies the three text pointers, not the text, and the completion may run long
  // after the call. Pass only literals or __func__, which last as long as the program.
  return [=, success = std::move(success), failure = std::move(failure)](bool ok) {
    if (ok) return BXCInvoke(success);
    BXCLogLine(function, line, "BXCDirector %s XMPP server failed", operation);
    BXCInvoke(failure, BXCError{BXC_ERROR_DOMAIN, 0, description});
  };
}

// The same for a sign-in: a refused connection to `host`, or a refused
// sign-in on it, is told in its own words, with its own code.
brixo::Director::SignInCompletion SignInCompletion(BXCSuccessBlock success, BXCFailureBlock failure,
                                                   const char* function, int line,
                                                   const char* operation, const char* description,
                                                   std::string host) {
  // `failure` is copied here, not moved, because the refusal branch below needs it too.
  std::function<void(bool ok)> plain =
      XmppCompletion(std::move(success), failure, function, line, operation, description);
  return [plain = std::move(plain), failure = std::move(failure), host = std::move(host)](
             bool ok, brixo::XmppAuthResult result) {
    const int64_t code = brixo::XmppAuthResultCode(result);
    // The code for kNone means there is no refusal to tell. Success and ordinary failures thus go
    // to the plain completion with its fixed text, and only a refusal gets the error built from
    // its code and the host.
    if (ok || code == brixo::TlsRefusalCode(brixo::TlsRefusal::kNone)) return plain(ok);
    BXCInvoke(failure, BXCErrorFromCode(code, host));
  };
}

// The user's words for why the session's data could not be kept.
BXCError LocalFileError(const std::optional<brixo::LocalFileFailure>& failure) {
  // Init can fail without a recorded file failure; the caller then gets the general error for an
  // unknown code.
  if (!failure) return BXCErrorFromUnknownCode(0);
  return BXCError{BXC_ERROR_DOMAIN, 0, BXCLocalFileFailureText(*failure, "S_LOCAL_DATA_FAILED")};
}

}  // namespace

// Keeps the core twice: the strong reference is given away at installation, while the weak one
// stays, so that the director can still find its core afterwards.
BXCDirector::BXCDirector(std::shared_ptr<brixo::Director> core)
    : owned_core_(core), core_(core), delegates_(std::make_shared<DelegateSet>()) {}

// The client was given a bare pointer to the helper, so it has to be taken back here, before the
// members and the helper with them are destroyed. If the client is gone, there is nothing to undo.
BXCDirector::~BXCDirector() {
  if (const auto client = client_.lock()) client->RemoveConnectionStateHandler(helper_.get());
}

std::shared_ptr<BXCDirector> BXCDirector::createWithToken(const BXCToken& token, const BXCUser& me,
                                                          const BXCTeam& team, uint64_t permission,
                                                          const std::string& clientVersion,
                                                          const std::string& deviceID,
                                                          const std::string& appChannelName,
                                                          BXCError* failure) {
  // Init runs on the calling thread. On failure the core is dropped with this function and
  // `failure` is written only when given; on success it is left untouched.
  auto core = std::make_shared<brixo::Director>();
  if (!core->Init(me.coreUser(), team.coreTeam(), static_cast<long long>(permission),
                  token.coreToken(), "", "", deviceID, clientVersion, appChannelName)) {
    if (failure) *failure = LocalFileError(core->local_file_failure());
    return nullptr;
  }
  return CreateOver(std::move(core));
}

void BXCDirector::createWithTokenInBackground(const BXCToken& token, const BXCUser& me,
                                              const BXCTeam& team, uint64_t permission,
                                              const std::string& clientVersion,
                                              const std::string& deviceID,
                                              const std::string& appChannelName,
                                              CreatedBlock done) {
  // The completion holds the core as well, because both outcomes need it: a failure is read from
  // it, and a success builds the director over it. Until that point there is no director and no
  // registered helper.
  auto core = std::make_shared<brixo::Director>();
  brixo::Director::InitInBackground(
      core, me.coreUser(), team.coreTeam(), static_cast<long long>(permission), token.coreToken(),
      "", "", deviceID, clientVersion, appChannelName, [core, done = std::move(done)](bool ok) {
        if (!ok) return BXCInvoke(done, nullptr, LocalFileError(core->local_file_failure()));
        BXCInvoke(done, CreateOver(core), BXCError{});
      });
}

// Registration is a second step because weak_from_this is empty inside the constructor. A helper
// made there would find its director expired and drop every change.
std::shared_ptr<BXCDirector> BXCDirector::CreateOver(std::shared_ptr<brixo::Director> core) {
  std::shared_ptr<BXCDirector> director(new BXCDirector(std::move(core)));
  director->RegisterHelper();
  return director;
}

void BXCDirector::RegisterHelper() {
  const std::shared_ptr<brixo::XmppClient> client = brixo::XmppClient::SharedClient();
  helper_ = std::make_unique<brixoios::BXCDirectorHelper>(weak_from_this(), delegates_, client);
  // Remembered so that the destructor unregisters from this client, even if another session has
  // installed its own by then.
  client_ = client;
  if (client) client->AddConnectionStateHandler(helper_.get());
}

// Returns a copy made under the lock, so the director stays alive for the caller even if the slot
// is reset right after.
std::shared_ptr<BXCDirector> BXCDirector::defaultDirector() {
  std::lock_guard lock(SlotMutex());
  return Slot();
}

void BXCDirector::resetDefaultDirector(std::shared_ptr<BXCDirector> director) {
  // Declared outside the locked block so that the previous director's destructor, which calls into
  // the XMPP client, runs without the slot's lock.
  std::shared_ptr<BXCDirector> previous;
  {
    std::lock_guard lock(SlotMutex());
    // Leaves before the core's slot is touched, so a repeated install cannot disturb the running
    // session.
    if (Slot() == director) return;
    previous = std::exchange(Slot(), director);
  }
  std::shared_ptr<brixo::Director> core;
  // The first install moves the owned core out and leaves owned_core_ empty, so the core's slot
  // decides from then on how long the session lives. A director installed again has only its weak
  // reference, which yields null once that core is gone. Without a director, null empties the
  // core's slot.
  if (director)
    core = director->owned_core_ ? std::move(director->owned_core_) : director->core_.lock();
  brixo::Director::ResetDefaultDirector(std::move(core));
  // `previous` goes here, after its core session, outside the slot's lock.
}

// Before installation the owned core answers, so reads and setters work on a director that is not
// yet the default.
std::shared_ptr<brixo::Director> BXCDirector::Core() const {
  return owned_core_ ? owned_core_ : BXCCurrentCoreDirector(core_);
}

// Call only after resetDefaultDirector: the fronts bind to the installed session, and creating the
// channel front without one stops the process.
void BXCDirector::resetManagers() {
  userManager_ = BXCUserManager::create();
  channelManager_ = BXCChannelManager::create();
  IMManager_ = BXCIMManager::create();
  serviceManager_ = BXCServiceManager::create();
  starManager_ = BXCStarManager::create();
  entityManager_ = BXCEntityManager::create();
  chatManager_ = BXCChatManager::create();
  // Built before the lock is taken, so readers of the call front never wait for its creation. It
  // must also stay declared before the lock: locals are destroyed in reverse order, which frees
  // the mutex first and the swapped-out front after it.
  std::shared_ptr<BXCCallManager> callManager = BXCCallManager::create();
  std::lock_guard lock(callManagerMutex_);
  // The previous front is released once the lock is free again.
  callManager_.swap(callManager);
}

// Takes the slot's mutex and then, inside callManager(), the director's own. Keep that order: code
// that reaches for the slot while holding callManagerMutex_ could deadlock with this.
std::shared_ptr<BXCCallManager> BXCDirector::defaultCallManager() {
  std::lock_guard lock(SlotMutex());
  return Slot() ? Slot()->callManager() : nullptr;
}

std::shared_ptr<BXCCallManager> BXCDirector::callManager() const {
  std::lock_guard lock(callManagerMutex_);
  return callManager_;
}

bool BXCDirector::hasPermission(uint64_t bits) const {
  return BXCWithCore(Core(), [&](const brixo::Director& core) {
    return core.HasPermission(static_cast<brixo::Permission>(bits));
  });
}

int64_t BXCDirector::permission() const {
  return BXCWithCore(Core(), [](const brixo::Director& core) { return core.permission(); });
}

void BXCDirector::setPermission(int64_t permission) {
  BXCWithCore(Core(), [&](brixo::Director& core) { core.set_permission(permission); });
}

// Null also when the core has no user set; currentTeam and token treat their values the same way.
std::shared_ptr<BXCUser> BXCDirector::me() const {
  return BXCWithCore(Core(), [](const brixo::Director& core) {
    return core.me() ? BXCUser::userWithCoreUser(*core.me()) : nullptr;
  });
}

void BXCDirector::setMe(const BXCUser& me) {
  BXCWithCore(Core(), [&](brixo::Director& core) {
    // Builds a new core user, with the presence fixed to offline whatever `me` holds. The strings
    // behind the c_str() calls are temporaries that last until this whole statement ends, so the
    // call must not be split up.
    core.set_me(
        brixo::User(me.userID(), me.name(), me.displayName(), me.email().c_str(),
                    me.headerURL().c_str(), static_cast<brixo::User::Role>(BXCLowInt32(me.role())),
                    static_cast<brixo::User::State>(BXCLowInt32(me.state())), false,
                    me.phoneNumber(), me.jobTitle(), me.department(), brixo::User::kStatusOffline));
  });
}

std::shared_ptr<BXCTeam> BXCDirector::currentTeam() const {
  return BXCWithCore(Core(), [](const brixo::Director& core) {
    return core.current_team() ? BXCTeam::teamWithCoreTeam(*core.current_team()) : nullptr;
  });
}

std::shared_ptr<BXCToken> BXCDirector::token() const {
  return BXCWithCore(Core(), [](const brixo::Director& core) {
    return core.token() ? BXCToken::tokenWithCoreToken(*core.token()) : nullptr;
  });
}

void BXCDirector::setToken(const BXCToken& token) {
  BXCWithCore(Core(), [&](brixo::Director& core) { core.set_token(token.coreToken()); });
}

// Reads the shared request settings, not the core, so it answers without a live session; empty
// while no settings exist.
std::string BXCDirector::deviceID() const {
  const brixo::WebApiSetting* setting = brixo::WebApiSetting::GetInstance();
  return setting ? setting->device_id() : std::string();
}

std::string BXCDirector::XMPPHost() const {
  return BXCWithCore(Core(), [](const brixo::Director& core) { return core.XmppHost(); });
}

// `failure` also goes to BXCWithCore, which reports a missing core through it. The lambda holds
// the parameters by reference and moves from them, so it must run at most once and before connect
// returns. __func__ is captured outside, because inside the lambda it would name the lambda's call
// operator in the log.
void BXCDirector::connect(BXCSuccessBlock success, BXCFailureBlock failure) const {
  BXCWithCore(Core(), failure, [&, function = __func__](brixo::Director& core) {
    core.Connect(connectTimeoutSeconds,
                 SignInCompletion(std::move(success), std::move(failure), function, __LINE__,
                                  "connect to", "XMPP connect failed", core.XmppHost()));
  });
}

// Works like connect, but passes no timeout: connectTimeoutSeconds is handed over by connect
// alone.
void BXCDirector::reconnect(BXCSuccessBlock success, BXCFailureBlock failure) const {
  BXCWithCore(Core(), failure, [&, function = __func__](brixo::Director& core) {
    core.Reconnect(SignInCompletion(std::move(success), std::move(failure), function, __LINE__,
                                    "reconnect to", "XMPP reconnect failed", core.XmppHost()));
  });
}

// There is no sign-in result to translate here, so a failure reported by the core carries the
// fixed text and code 0.
void BXCDirector::disconnect(BXCSuccessBlock success, BXCFailureBlock failure) const {
  BXCWithCore(Core(), failure, [&, function = __func__](brixo::Director& core) {
    core.Disconnect(XmppCompletion(std::move(success), std::move(failure), function, __LINE__,
                                   "disconnect from", "XMPP disconnect failed"));
  });
}

// The set is shared with the helper, so a new delegate hears of changes from the helper's next
// walk on; the current state is not sent to it.
void BXCDirector::addConnectionStateDelegate(std::shared_ptr<BXCDirectorDelegate> delegate) {
  delegates_->add(std::move(delegate));
}

void BXCDirector::removeConnectionStateDelegate(
    const std::shared_ptr<BXCDirectorDelegate>& delegate) {
  delegates_->remove(delegate);
}
