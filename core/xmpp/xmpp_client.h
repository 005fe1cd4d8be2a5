#ifndef BRIXO_CORE_XMPP_XMPP_CLIENT_H_
#define BRIXO_CORE_XMPP_XMPP_CLIENT_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace brixo {

class ConnectionStateHandler;
class Token;

// The process-wide real-time connection. This one prepares the session and
// keeps the listeners but never connects: sign-in and disconnect report
// failure once their time-out has passed.
class XmppClient : public std::enable_shared_from_this<XmppClient> {
 public:
  enum ConnectionState : int32_t { kConnected = 0, kConnecting = 1, kDisconnected = 2 };
  enum AuthResult : int32_t { kSignedIn = 1, kTimedOut = 2 };

  using SignInCompletion = std::function<void(bool ok, AuthResult result)>;
  using RequestCompletion = std::function<void(bool ok)>;

  XmppClient() = default;
  virtual ~XmppClient() = default;
  XmppClient(const XmppClient&) = delete;
  XmppClient& operator=(const XmppClient&) = delete;

  // The installed client; null before the first session.
  static std::shared_ptr<XmppClient> SharedClient();
  // Installing the installed client again changes nothing.
  static void ResetSharedClient(std::shared_ptr<XmppClient> client);

  // Stores the time-out and the reconnect flag, then prepares the session for
  // the token's XMPP address with `resource`.
  void Init(const Token& token, const std::string& resource, unsigned int timeout_seconds,
            bool auto_reconnect);
  void Init(const std::string& jid, const std::string& password, const std::string& resource);

  // Each completion runs once, on the main queue.
  void SignIn(SignInCompletion completion);
  void Disconnect(RequestCompletion completion);
  void Reconnect(SignInCompletion completion);

  // The listener stays owned by the caller.
  void AddConnectionStateHandler(ConnectionStateHandler* handler);
  void RemoveConnectionStateHandler(ConnectionStateHandler* handler);

  // One of "x1." .. "x3." + the XMPP domain, fixed by Init.
  std::string host() const;
  const std::string& jid() const { return jid_; }
  const std::string& resource() const { return resource_; }

  // Time-out of sign-in, disconnect and the final acknowledgement wait.
  uint32_t timeoutSeconds = 0;
  bool autoReconnect = true;

 private:
  // Posts `report` to the main queue after the time-out; it must not touch
  // this client, which may be replaced by then.
  void AfterTimeout(std::function<void()> report);

  std::string jid_;
  std::string password_;
  std::string resource_;
  std::string host_;

  std::mutex connection_handlers_mutex_;
  std::vector<ConnectionStateHandler*> connection_handlers_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_XMPP_XMPP_CLIENT_H_
