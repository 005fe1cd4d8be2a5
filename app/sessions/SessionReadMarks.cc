#include "app/sessions/SessionReadMarks.h"

#include <QDateTime>
#include <algorithm>
#include <string>
#include <utility>

#include "app/kit/AppLog.h"
#include "cocoa/Chat/BXCChatManager.h"

namespace {

double now() { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

}  // namespace

SessionReadMarks::SessionReadMarks() {
  delay_.setSingleShot(true);
  delay_.setInterval(kReadMarkDelay);
  connect(&delay_, &QTimer::timeout, this, &SessionReadMarks::markPending);
}

void SessionReadMarks::markNow(BXCChannelType channelType, const QString& channelID) {
  const std::shared_ptr<BXCChatManager> chat = BXCChatManager::sharedManager();
  if (!chat) return;
  const std::string id = channelID.toStdString();
  const bool unread =
      chat->numUnreadInChannelFromCache(id) > 0 || chat->numAllUnreadInChannelFromCache(id) > 0;
  markRead(*chat, channelType, channelID, unread, now());
}

void SessionReadMarks::markRead(BXCChatManager& chat, BXCChannelType channelType,
                                const QString& channelID, bool onServer, double readUntil) {
  const std::string id = channelID.toStdString();
  if (onServer && channelType == BXCChannelTypeIM) {
    chat.markReadCursorForIMOnServer(id, now(), {}, [channelID](const BXCError&) {
      qCInfo(appLog, "Mark read cursor for IM %s failed", qPrintable(channelID));
    });
  } else if (onServer && channelType == BXCChannelTypeChannel) {
    chat.markReadCursorForChannelOnServer(id, now(), {}, [channelID](const BXCError&) {
      qCInfo(appLog, "Mark read cursor for channel %s failed", qPrintable(channelID));
    });
  }
  // Off the GUI thread: through a burst the database is the receive
  // thread's, a disk sync at a time.
  chat.markReadCursorForChannelInCacheInBackground(id, readUntil);
}

// One write per conversation and burst: a write per message would hold the
// GUI thread through a burst of thousands.
void SessionReadMarks::markSoon(const ConversationRef& conversation, double arrivedAt) {
  const std::shared_ptr<BXCChatManager> chat = chatManager_.lock();
  if (!chat) return;
  const std::string id = conversation.id.toStdString();
  PendingRead& pending = pending_[conversation.id];
  pending.channelType = conversation.type;
  pending.seenUntil = std::max(pending.seenUntil, arrivedAt);
  if (chat->numUnreadInChannelFromCache(id) > 0) {
    pending.unread = true;
    chat->setNumUnread(0, id);
  }
  if (chat->numAllUnreadInChannelFromCache(id) > 0) {
    pending.unread = true;
    chat->setNumAllUnread(0, id);
  }
  if (!delay_.isActive()) delay_.start();
}

void SessionReadMarks::markPending() {
  delay_.stop();
  const std::map<QString, PendingRead> pending = std::exchange(pending_, {});
  const std::shared_ptr<BXCChatManager> chat = chatManager_.lock();
  if (!chat) return;
  for (const auto& [id, read] : pending) {
    markRead(*chat, read.channelType, id, read.unread, read.seenUntil);
  }
}
