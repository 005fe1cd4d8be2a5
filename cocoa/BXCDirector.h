#ifndef BRIXO_COCOA_BXC_DIRECTOR_H_
#define BRIXO_COCOA_BXC_DIRECTOR_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "cocoa/BXCTypes.h"
#include "core/xmpp/connection_state.h"

namespace brixo {
class Director;
class XmppClient;
}  // namespace brixo

namespace brixoios {
class BXCDirectorHelper;
}

class BXCCallManager;
class BXCChannelManager;
class BXCChatManager;
class BXCDirector;
class BXCEntityManager;
class BXCIMManager;
class BXCServiceManager;
class BXCStarManager;
class BXCTeam;
class BXCToken;
class BXCUser;
class BXCUserManager;

// The XMPP client's states.
using BXCConnectionState = brixo::ConnectionState;
inline constexpr BXCConnectionState BXCConnectionStateConnected = BXCConnectionState::kConnected;
inline constexpr BXCConnectionState BXCConnectionStateConnecting = BXCConnectionState::kConnecting;
inline constexpr BXCConnectionState BXCConnectionStateDisconnected =
    BXCConnectionState::kDisconnected;

class BXCDirectorDelegate {
 public:
  virtual ~BXCDirectorDelegate() = default;

  // director:connectionStateDidChanged: on the main thread; the director is
  // null when it is gone by then.
  virtual void connectionStateDidChanged(std::shared_ptr<BXCDirector> /*director*/,
                                         BXCConnectionState /*state*/) {}
  // On the main thread, just before the change to disconnected it explains:
  // the service gave the session to another sign-in of the same account and
  // device. The connection comes back after growing waits.
  virtual void connectionWasReplaced(std::shared_ptr<BXCDirector> /*director*/) {}
};

// One signed-in session: its core session, the XMPP connection and the
// manager fronts. Main thread, except that the default slot may be read from
// any thread. A director owns its core session until it is installed; from
// then on the core's slot does, and once another session is installed the
// operations fail with "NOT_FOUND" and the reads are empty.
class BXCDirector : public std::enable_shared_from_this<BXCDirector> {
 public:
  // initWithToken:me:team:permission:clientVersion:deviceID:appChannelName:
  // Opens the per-user database and installs a new XMPP client; null when
  // the database cannot be set up (the failed check has been reported), and
  // then `failure`, when given, says why in words: the folder and the reason.
  static std::shared_ptr<BXCDirector> createWithToken(const BXCToken& token, const BXCUser& me,
                                                      const BXCTeam& team, uint64_t permission,
                                                      const std::string& clientVersion,
                                                      const std::string& deviceID,
                                                      const std::string& appChannelName,
                                                      BXCError* failure = nullptr);
  // As createWithToken, with the database opened and checked off the main
  // thread, where a large one would hold the window: `done` runs on the main
  // thread with the director, or with null and why.
  using CreatedBlock =
      std::function<void(std::shared_ptr<BXCDirector> director, const BXCError& failure)>;
  static void createWithTokenInBackground(const BXCToken& token, const BXCUser& me,
                                          const BXCTeam& team, uint64_t permission,
                                          const std::string& clientVersion,
                                          const std::string& deviceID,
                                          const std::string& appChannelName, CreatedBlock done);
  // Null before the first install.
  static std::shared_ptr<BXCDirector> defaultDirector();
  // resetDefaultDirector: installs `director` (or none), releasing the
  // previous one and its core session; the installed one again changes
  // nothing.
  static void resetDefaultDirector(std::shared_ptr<BXCDirector> director);

  ~BXCDirector();
  BXCDirector(const BXCDirector&) = delete;
  BXCDirector& operator=(const BXCDirector&) = delete;

  // Creates the fronts anew, after installation, in this order: user,
  // channel, IM, service, star, entity, chat, call.
  void resetManagers();
  // Null before resetManagers.
  std::shared_ptr<BXCUserManager> userManager() const { return userManager_; }
  std::shared_ptr<BXCChannelManager> channelManager() const { return channelManager_; }
  std::shared_ptr<BXCIMManager> IMManager() const { return IMManager_; }
  std::shared_ptr<BXCServiceManager> serviceManager() const { return serviceManager_; }
  std::shared_ptr<BXCStarManager> starManager() const { return starManager_; }
  std::shared_ptr<BXCEntityManager> entityManager() const { return entityManager_; }
  std::shared_ptr<BXCChatManager> chatManager() const { return chatManager_; }
  // Any thread: the chat listener reads it on the XMPP receive thread.
  std::shared_ptr<BXCCallManager> callManager() const;
  // The call front of the installed director, read under the slot's lock
  // without holding the director: a director released on the XMPP receive
  // thread would unregister its listeners from inside the client's walk.
  static std::shared_ptr<BXCCallManager> defaultCallManager();

  // hasPermission: any of the bits in the permission mask.
  bool hasPermission(uint64_t bits) const;
  int64_t permission() const;
  void setPermission(int64_t permission);
  std::shared_ptr<BXCUser> me() const;
  // setMe: a copy, offline.
  void setMe(const BXCUser& me);
  std::shared_ptr<BXCTeam> currentTeam() const;
  std::shared_ptr<BXCToken> token() const;
  // setToken:
  void setToken(const BXCToken& token);
  // Of the request settings installed last, not of this session.
  std::string deviceID() const;
  std::string XMPPHost() const;

  // connectSuccess:failure: signs in within connectTimeoutSeconds.
  void connect(BXCSuccessBlock success, BXCFailureBlock failure) const;
  // reconnectSuccess:failure:
  void reconnect(BXCSuccessBlock success, BXCFailureBlock failure) const;
  // disconnectSuccess:failure:
  void disconnect(BXCSuccessBlock success, BXCFailureBlock failure) const;

  // addConnectionStateDelegate:
  void addConnectionStateDelegate(std::shared_ptr<BXCDirectorDelegate> delegate);
  // removeConnectionStateDelegate:
  void removeConnectionStateDelegate(const std::shared_ptr<BXCDirectorDelegate>& delegate);

  unsigned int connectTimeoutSeconds = 30;

 private:
  using DelegateSet = BXCDelegateSet<BXCDirectorDelegate>;

  explicit BXCDirector(std::shared_ptr<brixo::Director> core);
  // The front of an initialised core session.
  static std::shared_ptr<BXCDirector> CreateOver(std::shared_ptr<brixo::Director> core);
  void RegisterHelper();
  // The core session: owned until installed, then while it is the default.
  std::shared_ptr<brixo::Director> Core() const;

  std::shared_ptr<brixo::Director> owned_core_;
  std::weak_ptr<brixo::Director> core_;
  // Shared with the helper, which walks it on the XMPP threads.
  std::shared_ptr<DelegateSet> delegates_;
  std::unique_ptr<brixoios::BXCDirectorHelper> helper_;
  // The client the helper is registered with.
  std::weak_ptr<brixo::XmppClient> client_;
  std::shared_ptr<BXCUserManager> userManager_;
  std::shared_ptr<BXCChannelManager> channelManager_;
  std::shared_ptr<BXCIMManager> IMManager_;
  std::shared_ptr<BXCServiceManager> serviceManager_;
  std::shared_ptr<BXCStarManager> starManager_;
  std::shared_ptr<BXCEntityManager> entityManager_;
  std::shared_ptr<BXCChatManager> chatManager_;
  mutable std::mutex callManagerMutex_;
  std::shared_ptr<BXCCallManager> callManager_;
};

#endif  // BRIXO_COCOA_BXC_DIRECTOR_H_
