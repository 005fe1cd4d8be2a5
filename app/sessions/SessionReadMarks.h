#ifndef BRIXO_APP_SESSIONS_SESSION_READ_MARKS_H_
#define BRIXO_APP_SESSIONS_SESSION_READ_MARKS_H_

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <map>
#include <memory>

#include "app/sessions/ConversationRef.h"

class BXCChatManager;

// Marks the conversation list's conversations read, in the cache and, when
// they held unread messages, on the server; arrivals in the open
// conversation are gathered into one mark per burst. Main thread.
class SessionReadMarks : public QObject {
 public:
  // How long arrivals in the open conversation gather before their one
  // read mark.
  static constexpr std::chrono::milliseconds kReadMarkDelay{200};

  SessionReadMarks();

  void setChatManager(std::weak_ptr<BXCChatManager> chat) { chatManager_ = std::move(chat); }
  void setDelay(std::chrono::milliseconds delay) { delay_.setInterval(delay); }

  // Marks read up to now.
  static void markNow(BXCChannelType channelType, const QString& channelID);
  // A message arrived in the open conversation: its counts go to 0 at once,
  // the cache and the server hear of it once for a whole burst.
  void markSoon(const ConversationRef& conversation, double arrivedAt);
  // Sends the marks still waiting.
  void markPending();

 private:
  // The cache is marked read up to `readUntil` (seconds since 1970).
  static void markRead(BXCChatManager& chat, BXCChannelType channelType, const QString& channelID,
                       bool onServer, double readUntil);

  // What a gathered read mark is for.
  struct PendingRead {
    BXCChannelType channelType = BXCChannelTypeNone;
    // Whether an arrival counted as unread, so the server hears of it.
    bool unread = false;
    // The newest arrival seen: the cache is marked read up to it, never past.
    double seenUntil = 0;
  };

  std::weak_ptr<BXCChatManager> chatManager_;
  // By conversation id.
  std::map<QString, PendingRead> pending_;
  QTimer delay_;
};

#endif  // BRIXO_APP_SESSIONS_SESSION_READ_MARKS_H_
