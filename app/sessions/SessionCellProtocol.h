#ifndef BRIXO_APP_SESSIONS_SESSION_CELL_PROTOCOL_H_
#define BRIXO_APP_SESSIONS_SESSION_CELL_PROTOCOL_H_

#include <cstdint>

// Conversation rows that show unread counts.
class SessionCellProtocol {
 public:
  virtual ~SessionCellProtocol() = default;

  // The badge: the shown count, hidden at 0.
  virtual void setNumUnread(uint64_t count) = 0;
  // Every unread message; channel and group rows emphasise their name.
  virtual void setNumAllUnread(uint64_t count) = 0;
};

#endif  // BRIXO_APP_SESSIONS_SESSION_CELL_PROTOCOL_H_
