#ifndef BRIXO_COCOA_CHAT_BXC_CHAT_MANAGER_H_
#define BRIXO_COCOA_CHAT_BXC_CHAT_MANAGER_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cocoa/BXCManagerFront.h"
#include "cocoa/BXCTypes.h"
#include "cocoa/Chat/BXCArrivalOrder.h"

namespace brixo {
class ChatManager;
class Director;
class XmppClient;
}  // namespace brixo

namespace brixoios {
class BXCChatManagerListenerHelper;
}

class BXCChatManager;
class BXCDraft;
class BXCFeedback;
class BXCMessage;

class BXCChatManagerDelegate {
 public:
  virtual ~BXCChatManagerDelegate() = default;

  // chatManager:didReceiveDirectMessage: a direct message not sent by this device.
  virtual void didReceiveDirectMessage(BXCChatManager& /*manager*/,
                                       std::shared_ptr<BXCMessage> /*message*/) {}
  // chatManager:didReceiveChannelMessage:
  virtual void didReceiveChannelMessage(BXCChatManager& /*manager*/,
                                        std::shared_ptr<BXCMessage> /*message*/) {}
  // chatManager:numUnreadDidChanged: with the total shown count.
  virtual void numUnreadDidChanged(BXCChatManager& /*manager*/, uint64_t /*total*/) {}
  // chatManager:numUnreadDidChanged:inChannel: with the total shown count.
  virtual void numUnreadDidChangedInChannel(BXCChatManager& /*manager*/, uint64_t /*total*/,
                                            const std::string& /*cid*/) {}
  // chatManager:didReceiveActionMessage: a feed message.
  virtual void didReceiveActionMessage(BXCChatManager& /*manager*/,
                                       std::shared_ptr<BXCMessage> /*message*/) {}
  // The server's copy of a send of this device that nobody waited for any
  // more (it failed, or an earlier run of the app sent it): the cached row
  // of the sent message became `echo`, which is no new message. Heard by the
  // delegates of its conversation's kind.
  virtual void didAcknowledgeLateSend(BXCChatManager& /*manager*/,
                                      std::shared_ptr<BXCMessage> /*echo*/) {}
  // A send an earlier run of the app made, which this session wrote, failed:
  // `failed` is its cached row, now failed, as a reload reads it. Heard by
  // the delegates of its conversation's kind.
  virtual void didFailHeldSend(BXCChatManager& /*manager*/,
                               std::shared_ptr<BXCMessage> /*failed*/) {}
};

// The chat front of one session: sending, the message cache, history, voice
// files, feedback, drafts, the framework's unread counters and the incoming
// messages. Main thread; every delegate call and counter change happens
// there. Once its session is replaced, operations fail with "NOT_FOUND",
// cache reads are empty and incoming messages reach no delegate.
class BXCChatManager : public BXCManagerFront<brixo::ChatManager>,
                       public std::enable_shared_from_this<BXCChatManager> {
 public:
  using Messages = std::vector<std::shared_ptr<BXCMessage>>;
  using Delegate = std::shared_ptr<BXCChatManagerDelegate>;
  using MessageBlock = std::function<void(std::shared_ptr<BXCMessage> message)>;
  using PageBlock =
      std::function<void(Messages messages, bool hasMore, const std::string& latestID)>;
  using SearchBlock = std::function<void(Messages messages, std::vector<std::string> tokens)>;
  using MentionBlock = std::function<void(Messages messages, int32_t total)>;
  using PathBlock = std::function<void(const std::string& path)>;

  // init: the chat manager of the installed session; its listener hears the
  // XMPP client installed now.
  static std::shared_ptr<BXCChatManager> create();
  // The front of the installed session; null without one.
  static std::shared_ptr<BXCChatManager> sharedManager();

  ~BXCChatManager();
  BXCChatManager(const BXCChatManager&) = delete;
  BXCChatManager& operator=(const BXCChatManager&) = delete;

  const std::string& currentCid() const { return currentCid_; }
  void setCurrentCid(const std::string& cid) { currentCid_ = cid; }

  // addDelegateForDirectMessage:
  void addDelegateForDirectMessage(Delegate delegate);
  // addDelegateForChannelMessage:
  void addDelegateForChannelMessage(Delegate delegate);
  // addNumUnreadDelegate:
  void addNumUnreadDelegate(Delegate delegate);
  // addActionMessageDelegate:
  void addActionMessageDelegate(Delegate delegate);
  // removeDirectMessageDelegate:
  void removeDirectMessageDelegate(const Delegate& delegate);
  // removeChannelMessageDelegate:
  void removeChannelMessageDelegate(const Delegate& delegate);
  // removeNumUnreadDelegate:
  void removeNumUnreadDelegate(const Delegate& delegate);
  // removeActionMessageDelegate:
  void removeActionMessageDelegate(const Delegate& delegate);

  // ---- Network operations; callbacks run on the main thread and a failure
  // carries the core's text (code 200) unless said otherwise.

  // postMessage:postSuccess:receiveParsedMessage:failure: `message` is in
  // state sending on return, normal once the server's copy (a new object,
  // handed to `receiveParsedMessage`) came back, failed otherwise; then
  // `failure` gets the fixed "XMPP message sent failed". `postSuccess` is
  // never called.
  void postMessage(const std::shared_ptr<BXCMessage>& message, BXCSuccessBlock postSuccess,
                   MessageBlock receiveParsedMessage, BXCFailureBlock failure) const;
  // postTextMessageViaHTTP:channelType:channelID:success:failure:
  void postTextMessageViaHTTP(const std::string& text, BXCChannelType channelType,
                              const std::string& channelID, BXCSuccessBlock success,
                              BXCFailureBlock failure) const;
  // postFeedback:success:failure:
  void postFeedback(const BXCFeedback& feedback, BXCSuccessBlock success,
                    BXCFailureBlock failure) const;
  // postFeedback:imageData:success:failure:
  void postFeedback(const BXCFeedback& feedback, const std::vector<uint8_t>& imageData,
                    BXCSuccessBlock success, BXCFailureBlock failure) const;
  // markReadCursorForChannelOnServer:withReadTimestamp:succes:failure:
  void markReadCursorForChannelOnServer(const std::string& channelID, double readTimestamp,
                                        BXCSuccessBlock success, BXCFailureBlock failure) const;
  // markReadCursorForIMOnServer:withReadTimestamp:succes:failure:
  void markReadCursorForIMOnServer(const std::string& IMID, double readTimestamp,
                                   BXCSuccessBlock success, BXCFailureBlock failure) const;
  // syncMessagesWithServerByChannelID:channelType:fromMessageID:limitCount:succes:failure:
  // the page in the server's order.
  void syncMessagesWithServerByChannelID(const std::string& channelID, BXCChannelType channelType,
                                         const std::string& fromMessageID, uint64_t limitCount,
                                         PageBlock success, BXCFailureBlock failure) const;
  // syncRecentMessagesWithServerSucces:failure:
  void syncRecentMessagesWithServer(BXCSuccessBlock success, BXCFailureBlock failure) const;
  // getNumUnreadSuccess:failure: sets the counters from the server's counts.
  void getNumUnread(BXCSuccessBlock success, BXCFailureBlock failure);
  // searchMessagesByKeyword:channelID:page:sizePerpage:success:failure:
  void searchMessagesByKeyword(const std::string& keyword, const std::string& channelID,
                               uint64_t page, uint64_t sizePerpage, SearchBlock success,
                               BXCFailureBlock failure) const;
  // mentionMessagesByPage:sizePerPage:success:failure:
  void mentionMessagesByPage(uint64_t page, uint64_t sizePerPage, MentionBlock success,
                             BXCFailureBlock failure) const;
  // sendVoiceMessageWithPath:channelID:isToChannel:success:failure:
  void sendVoiceMessageWithPath(const std::string& path, const std::string& channelID,
                                bool isToChannel, BXCSuccessBlock success,
                                BXCFailureBlock failure) const;
  // downloadVoiceMessage:success:failure: a file already there succeeds on
  // the calling thread. Neither callback runs for a message whose rowKind
  // is not a voice bubble.
  void downloadVoiceMessage(const BXCMessage& message, PathBlock success,
                            BXCFailureBlock failure) const;

  // ---- The cache, on the caller's thread.

  // saveMessageToCache:
  void saveMessageToCache(const BXCMessage& message) const;
  // fetchMessageFromCacheByChannelID:fromTime:toTime:limitCount:latestTimestamp:hasMore:
  // the `limitCount` newest in the span, oldest first; each pointer, when
  // given, gets the newest time and whether the limit was reached (0 and
  // false when nothing matched).
  Messages fetchMessageFromCacheByChannelID(const std::string& channelID, double fromTime,
                                            double toTime, uint64_t limitCount,
                                            double* latestTimestamp, bool* hasMore) const;
  // fetchLastMessageByChannelID: null when the conversation has none.
  std::shared_ptr<BXCMessage> fetchLastMessageByChannelID(const std::string& channelID) const;
  // deleteMessagesFromCacheByChannelID:fromTime:toTime:
  void deleteMessagesFromCacheByChannelID(const std::string& channelID, double fromTime,
                                          double toTime) const;
  // markMessageAsDelivered: deletes the message's row.
  void markMessageAsDelivered(const BXCMessage& message) const;
  std::string voiceMessageCachePath() const;
  // voiceMessagePathByMessage: "" when the entity cannot be read.
  std::string voiceMessagePathByMessage(const BXCMessage& message) const;

  // ---- Drafts

  // saveDraftToCache: replaces the conversation's draft.
  void saveDraftToCache(const BXCDraft& draft) const;
  // deleteDraftFromCacheByChannelID:
  void deleteDraftFromCacheByChannelID(const std::string& channelID) const;
  // fetchDraftFromCacheByChannelID: null without a draft.
  std::shared_ptr<BXCDraft> fetchDraftFromCacheByChannelID(const std::string& channelID) const;

  // ---- Unread counters: main-thread state of this front. "Shown" counts
  // direct messages from others and mentions, "all" every unread message.
  // Each change notifies the unread delegates at once with the shown total.

  // numUnreadInChannelFromCache: the shown count, 0 without an entry.
  uint64_t numUnreadInChannelFromCache(const std::string& cid) const;
  // numAllUnreadInChannelFromCache:
  uint64_t numAllUnreadInChannelFromCache(const std::string& cid) const;
  // The sum of the shown counts.
  uint64_t numUnread() const;
  // The smallest conversation id with a shown count above 0.
  std::optional<std::string> cidForUnreadMessage() const;
  // setNumUnread:forChannel:
  void setNumUnread(uint64_t count, const std::string& cid);
  // addNumUnread:toChannel:
  void addNumUnread(uint64_t count, const std::string& cid);
  // setNumAllUnread:forChannel:
  void setNumAllUnread(uint64_t count, const std::string& cid);
  // addNumAllUnread:toChannel:
  void addNumAllUnread(uint64_t count, const std::string& cid);
  // Empties both counters without notifying.
  void clearNumUnread();
  // markReadCursorForChannelInCache:withReadTimestamp: marks the cached
  // messages up to the time read, then sets both counts to 0 (two
  // notifications).
  void markReadCursorForChannelInCache(const std::string& cid, double readTimestamp);
  // The same, with the cached messages marked on a thread of their own,
  // for a caller that must not wait for the database: the receive thread
  // holds it through each write of a burst, disk syncs included. `done`
  // runs on the main queue once they are marked.
  void markReadCursorForChannelInCacheInBackground(const std::string& cid, double readTimestamp,
                                                   BXCSuccessBlock done = {});
  // Waits a bounded time for the marks still being written.
  static void waitForBackgroundWrites();

 private:
  friend class brixoios::BXCChatManagerListenerHelper;
  using DelegateSet = BXCDelegateSet<BXCChatManagerDelegate>;
  using Counters = std::map<std::string, uint64_t>;

  explicit BXCChatManager(std::weak_ptr<brixo::Director> core);
  void RegisterHelper();
  static void DownloadVoice(brixo::ChatManager& chat, const BXCMessage& message, PathBlock success,
                            BXCFailureBlock failure);
  // _routeMessage: one task on the main queue, which hands `message` to the
  // arrivals when the front is still there.
  static void PostRoute(std::weak_ptr<BXCChatManager> front, std::shared_ptr<BXCMessage> message);
  // Fetches the file of a voice message for the arrivals.
  void FetchVoice(const std::shared_ptr<BXCMessage>& message, BXCArrivalOrder::Fetched done) const;
  void RouteMessage(const std::shared_ptr<BXCMessage>& message);
  // Shown as a row and not sent by the signed-in user from any device.
  static bool CountsAsUnread(const BXCMessage& message);
  void RouteDirectMessage(const std::shared_ptr<BXCMessage>& message);
  void RouteChannelMessage(const std::shared_ptr<BXCMessage>& message);
  static void PostLateAcknowledgement(std::weak_ptr<BXCChatManager> front,
                                      std::shared_ptr<BXCMessage> echo);
  static void PostHeldSendFailure(std::weak_ptr<BXCChatManager> front,
                                  std::shared_ptr<BXCMessage> failed);
  using DelegateCall = void (BXCChatManagerDelegate::*)(BXCChatManager& manager,
                                                        std::shared_ptr<BXCMessage> message);
  // One task on the main queue that makes `call` on the delegates of the
  // kind of conversation `message` is in, when the front is still there.
  static void PostToDelegatesOfKind(std::weak_ptr<BXCChatManager> front,
                                    std::shared_ptr<BXCMessage> message, DelegateCall call);
  // _notifyNumUnreadChangedInChannel:
  void NotifyNumUnreadChangedInChannel(const std::string& cid);
  void SetCounter(Counters& counters, const std::string& cid, uint64_t count);
  void SetCountersFromServer(const std::string& cid, int32_t show, int32_t unread);

  DelegateSet directMessageDelegates_;
  DelegateSet channelMessageDelegates_;
  DelegateSet numUnreadDelegates_;
  // Shared with the helper, which takes its snapshot on the receive thread.
  const std::shared_ptr<DelegateSet> actionMessageDelegates_;
  Counters numUnread_;
  Counters numAllUnread_;
  std::unique_ptr<brixoios::BXCChatManagerListenerHelper> helper_;
  // The client the helper is registered with.
  std::weak_ptr<brixo::XmppClient> client_;
  std::string currentCid_;
  BXCArrivalOrder arrivals_;
};

#endif  // BRIXO_COCOA_CHAT_BXC_CHAT_MANAGER_H_
