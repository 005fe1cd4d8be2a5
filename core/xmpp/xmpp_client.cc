#include "core/xmpp/xmpp_client.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <utility>

#include "core/user/token.h"
#include "core/utils/commons.h"
#include "core/utils/main_queue.h"

namespace brixo {
namespace {

std::atomic<std::shared_ptr<XmppClient>>& Slot() {
  static std::atomic<std::shared_ptr<XmppClient>> slot;
  return slot;
}

// One of the three numbered hosts of the service domain.
std::string RandomHost() {
  std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<int> number(1, 3);
  return "x" + std::to_string(number(generator)) + "." + XMPP_DOMAIN();
}

}  // namespace

std::shared_ptr<XmppClient> XmppClient::SharedClient() { return Slot().load(); }

void XmppClient::ResetSharedClient(std::shared_ptr<XmppClient> client) {
  Slot().store(std::move(client));
}

void XmppClient::Init(const Token& token, const std::string& resource, unsigned int timeout_seconds,
                      bool auto_reconnect) {
  timeoutSeconds = timeout_seconds;
  autoReconnect = auto_reconnect;
  Init(token.XmppUsername(), token.im_token(), resource);
}

void XmppClient::Init(const std::string& jid, const std::string& password,
                      const std::string& resource) {
  jid_ = jid;
  password_ = password;
  resource_ = resource;
  host_ = RandomHost();
}

void XmppClient::SignIn(SignInCompletion completion) {
  AfterTimeout([completion = std::move(completion)] { completion(false, kTimedOut); });
}

void XmppClient::Disconnect(RequestCompletion completion) {
  AfterTimeout([completion = std::move(completion)] { completion(false); });
}

void XmppClient::Reconnect(SignInCompletion completion) {
  std::weak_ptr<XmppClient> weak = weak_from_this();
  Disconnect([weak, completion = std::move(completion)](bool) mutable {
    if (auto client = weak.lock()) {
      client->SignIn(std::move(completion));
    } else {
      completion(false, kTimedOut);
    }
  });
}

void XmppClient::AddConnectionStateHandler(ConnectionStateHandler* handler) {
  std::lock_guard lock(connection_handlers_mutex_);
  connection_handlers_.push_back(handler);
}

void XmppClient::RemoveConnectionStateHandler(ConnectionStateHandler* handler) {
  std::lock_guard lock(connection_handlers_mutex_);
  auto found = std::find(connection_handlers_.begin(), connection_handlers_.end(), handler);
  if (found != connection_handlers_.end()) connection_handlers_.erase(found);
}

std::string XmppClient::host() const { return host_; }

void XmppClient::AfterTimeout(std::function<void()> report) {
  MainQueue::PostAfter(std::chrono::seconds(timeoutSeconds), std::move(report));
}

}  // namespace brixo
