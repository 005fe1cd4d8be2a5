#ifndef BRIXO_APP_SESSIONS_SESSION_SECTIONS_H_
#define BRIXO_APP_SESSIONS_SESSION_SECTIONS_H_

#include <vector>

#include "app/sessions/SessionItem.h"
#include "cocoa/BXCConversationListReader.h"

// The conversation list's four sections of what the cache holds: starred
// conversations first, then joined public channels, direct messages and the
// joined groups still open, each in the cache's order.
struct SessionSections {
  std::vector<SessionItem::Item> starreds;
  SessionItem::Channels channels;
  SessionItem::IMs IMs;
  SessionItem::Channels groups;

  static SessionSections of(const BXCConversationListReader::Contents& contents);
};

#endif  // BRIXO_APP_SESSIONS_SESSION_SECTIONS_H_
