/*
 * Keeps a core star by value and swaps in a new one for each change, taking the unchanged fields
 * from the star it replaces. A message is not kept here; the core star makes it on each request.
 */
#include "cocoa/BXCStar.h"

#include "cocoa/BXCTypes.h"
#include "cocoa/Chat/BXCMessage.h"
#include "core/chat/message.h"

std::shared_ptr<BXCStar> BXCStar::create() { return std::shared_ptr<BXCStar>(new BXCStar()); }

std::shared_ptr<BXCStar> BXCStar::starWithCoreStar(const brixo::Star& star) {
  std::shared_ptr<BXCStar> wrapper = create();
  wrapper->star_ = brixo::Star(star.id(), star.type(), star.reference());
  return wrapper;
}

void BXCStar::setStarID(const std::string& starID) {
  star_ = brixo::Star(starID, star_.type(), star_.reference());
}

void BXCStar::setType(uint64_t type) {
  // The low 32 bits become the type number: 4294967297 gives 1, a message.
  star_ =
      brixo::Star(star_.id(), static_cast<brixo::Star::Type>(BXCLowInt32(type)), star_.reference());
}

void BXCStar::setContentJSON(const std::string& contentJSON) {
  star_ = brixo::Star(star_.id(), star_.type(), contentJSON);
}

std::shared_ptr<BXCMessage> BXCStar::toMessage() const {
  const std::unique_ptr<brixo::Message> message = star_.ToMessage();
  return message ? BXCMessage::messageWithCoreMessage(*message) : nullptr;
}
