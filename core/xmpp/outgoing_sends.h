#ifndef BRIXO_CORE_XMPP_OUTGOING_SENDS_H_
#define BRIXO_CORE_XMPP_OUTGOING_SENDS_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/chat/conversation.h"

namespace brixo {

class Message;

// The life of a send, in one place. The chat manager stores its copy
// (sending) and hands it over; from there:
//
//   held ----(a connection is up)----> written ----(its echo)----> acknowledged
//    |                                    |
//    |                                    +--(time-out, or the connection lost)--> failed
//    +--(the client retired)--> stays stored as sending; the next session sends it
//
// A send given while a connection is up is written at once. Only a written
// send can fail: its time-out counts from the write, never while it is held,
// so an outage of any length delays a message and loses none. A send is marked
// written on the turn its bytes go to the connection, before they go; held
// sends are written in the order of their ids, the order typed. Each send ends once:
// acknowledged, failed or retired. Thread-safe.
class OutgoingSends {
 public:
  using Completion = std::function<void(bool ok, std::unique_ptr<Message> message)>;

  struct Send {
    std::string client_message_id;
    std::string stanza;
    // Its echo must come from the same conversation.
    Conversation conversation;
    Completion completion;
    // Given in this order; a time-out names the send it was set for.
    uint64_t serial = 0;
    // False for a send nobody waits for (an earlier session's): listeners
    // hear of its acknowledgement.
    bool awaited = true;
    bool written = false;
  };

  // A send marked written, for the caller to write on this turn.
  struct Written {
    std::string client_message_id;
    std::string stanza;
    uint64_t serial = 0;
  };

  // False, and `send` is left as it was, when a send of its id is pending:
  // its echo could not be told from the pending one's.
  bool Add(Send&& send);
  // Marks the held sends written and returns them, in the order typed.
  std::vector<Written> WriteHeld();
  // The one send if it is held, marked written.
  std::vector<Written> WriteOne(const std::string& client_message_id);

  // Ends the send of the echo's id and conversation, if pending: `store`
  // runs under the lock before the send is returned, so the cache has the
  // server's copy before anyone hears of it.
  std::optional<Send> Acknowledge(const std::string& client_message_id, const Conversation& from,
                                  const std::function<void()>& store);
  // Ends the send that was written under `serial`, if it is still pending.
  Completion TimeOut(const std::string& client_message_id, uint64_t serial);
  // Ends every written send: the connection it went on is gone.
  std::vector<Send> FailWritten();
  // Ends every send.
  std::vector<Send> TakeAll();
  bool IsPending(const std::string& client_message_id) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Send> sends_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_XMPP_OUTGOING_SENDS_H_
