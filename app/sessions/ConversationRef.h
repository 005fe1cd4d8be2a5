#ifndef BRIXO_APP_SESSIONS_CONVERSATION_REF_H_
#define BRIXO_APP_SESSIONS_CONVERSATION_REF_H_

#include <QString>

#include "cocoa/BXCTypes.h"

// A conversation as the list and the chat view name it: type 1 (channel or
// private group) or 2 (direct message) with its id; (0, "") is no
// conversation.
struct ConversationRef {
  BXCChannelType type = BXCChannelTypeNone;
  QString id;

  bool operator==(const ConversationRef&) const = default;
};

#endif  // BRIXO_APP_SESSIONS_CONVERSATION_REF_H_
