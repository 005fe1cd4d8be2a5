// The hand-off of XmppClient results to the main queue. A posted call holds
// the completion and its values, never the client. Core code despite its
// name: it uses nothing of cocoa/.
#include <memory>
#include <utility>

#include "core/chat/message.h"
#include "core/utils/main_queue.h"
#include "core/xmpp/xmpp_client.h"

namespace brixo {

void XmppClient::HandleSignInCallbackInEventDispatchThread(SignInCompletion completion, bool ok,
                                                           AuthResult result) {
  MainQueue::Post([completion = std::move(completion), ok, result] { completion(ok, result); });
}

void XmppClient::HandleXmppRequestCallbackInEventDispatchThread(RequestCompletion completion,
                                                                bool ok) {
  MainQueue::Post([completion = std::move(completion), ok] { completion(ok); });
}

void XmppClient::HandleSendTextMessageCallbackInEventDispatchThread(
    SendCompletion completion, bool ok, std::unique_ptr<Message> message) {
  // A main-queue task must be copyable; the message still moves to the
  // completion exactly once.
  auto carried = std::make_shared<std::unique_ptr<Message>>(std::move(message));
  MainQueue::Post(
      [completion = std::move(completion), ok, carried] { completion(ok, std::move(*carried)); });
}

}  // namespace brixo
