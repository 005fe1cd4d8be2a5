#ifndef BRIXO_CORE_CHAT_CONVERSATION_H_
#define BRIXO_CORE_CHAT_CONVERSATION_H_

#include <string>

#include "core/chat/message_kinds.h"

namespace brixo {

// Where a message goes: a channel by its id, or a direct message by the
// peer's user id. The kind is part of the value, so a user id never matches
// a channel id of the same text.
struct Conversation {
  ChannelType kind = ChannelType::kNone;
  std::string id;

  bool operator==(const Conversation&) const = default;
};

}  // namespace brixo

#endif  // BRIXO_CORE_CHAT_CONVERSATION_H_
