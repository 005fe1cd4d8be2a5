#include "cocoa/Chat/BXCArrivalOrder.h"

#include <utility>

#include "cocoa/Chat/BXCMessage.h"

BXCArrivalOrder::BXCArrivalOrder(Route route, Fetch fetch)
    : queues_(std::make_shared<Queues>(Queues{std::move(route), std::move(fetch), {}})) {}

BXCArrivalOrder::~BXCArrivalOrder() { queues_->ended = true; }

void BXCArrivalOrder::arrived(std::shared_ptr<BXCMessage> message) {
  // Held here: hearing the message may end this order.
  const std::shared_ptr<Queues> queues = queues_;
  const std::string id = message->messageID();
  // A message with no id is no copy of another.
  if (!id.empty()) {
    auto& copies = queues->byID[id];
    copies.push_back(message);
    if (copies.size() > 1) return;
  }
  start(queues, message);
}

void BXCArrivalOrder::start(const std::shared_ptr<Queues>& queues,
                            const std::shared_ptr<BXCMessage>& message) {
  if (queues->ended) return;
  if (message->rowKind() != BXCMessageRowKindVoice) return finish(queues, message, true);
  queues->fetch(message, [weak = std::weak_ptr(queues), message](bool deliver) {
    if (const auto alive = weak.lock()) finish(alive, message, deliver);
  });
}

void BXCArrivalOrder::finish(const std::shared_ptr<Queues>& queues,
                             const std::shared_ptr<BXCMessage>& message, bool deliver) {
  std::shared_ptr<BXCMessage> next;
  const auto copies = queues->byID.find(message->messageID());
  if (copies != queues->byID.end()) {
    copies->second.pop_front();
    if (copies->second.empty()) {
      queues->byID.erase(copies);
    } else {
      next = copies->second.front();
    }
  }
  // The map is as it should be first: a delegate may hear of another copy.
  if (deliver && !queues->ended) queues->route(message);
  if (next) start(queues, next);
}
