#ifndef BRIXO_COCOA_CHAT_BXC_ARRIVAL_ORDER_H_
#define BRIXO_COCOA_CHAT_BXC_ARRIVAL_ORDER_H_

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

class BXCMessage;

// The incoming messages of a chat front on their way to its delegates, on
// the main thread. A voice message goes once its file was fetched, so that
// its bubble plays at once; a later copy of its id waits behind it, so the
// copies of an id are heard in the order they came and the last one last,
// as the cache keeps it. A file that cannot be fetched holds its message
// back no longer: the cache shows its row, so must the delegates. Messages
// of other ids never wait for one another.
class BXCArrivalOrder {
 public:
  using Route = std::function<void(const std::shared_ptr<BXCMessage>& message)>;
  // Ends once, on the main queue: false when the message must not be heard
  // at all (its session is gone).
  using Fetched = std::function<void(bool deliver)>;
  using Fetch = std::function<void(const std::shared_ptr<BXCMessage>& message, Fetched done)>;

  BXCArrivalOrder(Route route, Fetch fetch);
  ~BXCArrivalOrder();
  BXCArrivalOrder(const BXCArrivalOrder&) = delete;
  BXCArrivalOrder& operator=(const BXCArrivalOrder&) = delete;

  void arrived(std::shared_ptr<BXCMessage> message);

 private:
  // Outlives nothing that calls it: a fetch that ends after the front went
  // finds it gone, and a delegate that lets the front go while it hears a
  // message ends the copies behind it (`ended`).
  struct Queues {
    Route route;
    Fetch fetch;
    // The copies of an id still to be heard, the one under way first.
    std::map<std::string, std::deque<std::shared_ptr<BXCMessage>>> byID;
    bool ended = false;
  };

  static void start(const std::shared_ptr<Queues>& queues,
                    const std::shared_ptr<BXCMessage>& message);
  static void finish(const std::shared_ptr<Queues>& queues,
                     const std::shared_ptr<BXCMessage>& message, bool deliver);

  const std::shared_ptr<Queues> queues_;
};

#endif  // BRIXO_COCOA_CHAT_BXC_ARRIVAL_ORDER_H_
