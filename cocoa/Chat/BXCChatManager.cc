#include "cocoa/Chat/BXCChatManager.h"

#include <chrono>
#include <climits>
#include <thread>
#include <utility>

#include "cocoa/BXCDirector.h"
#include "cocoa/BXCFeedback.h"
#include "cocoa/BXCUser.h"
#include "cocoa/Chat/BXCChatManagerListenerHelper.h"
#include "cocoa/Chat/BXCDraft.h"
#include "cocoa/Chat/BXCMessage.h"
#include "cocoa/Utils/BXCUtils.h"
#include "core/api/feedback.h"
#include "core/api/web_api.h"
#include "core/chat/chat_manager.h"
#include "core/chat/row_kind.h"
#include "core/director/director.h"
#include "core/utils/clock.h"
#include "core/utils/main_queue.h"
#include "core/utils/running_threads.h"
#include "core/utils/saturated.h"
#include "core/xmpp/xmpp_client.h"

namespace {

using brixo::ChatManager;
using brixo::Message;

BXCChatManager::Messages MessagesFrom(const ChatManager::Messages& messages) {
  return BXCWrapEach(
      messages, [](const auto& message) { return BXCMessage::messageWithCoreMessage(*message); });
}

constexpr std::chrono::seconds kBackgroundWriteWait{5};

const std::shared_ptr<brixo::RunningThreads>& BackgroundWrites() {
  static const auto writes = std::make_shared<brixo::RunningThreads>();
  return writes;
}

int32_t ClampedCountFrom(uint64_t count) {
  return static_cast<int32_t>(std::min<uint64_t>(count, INT32_MAX));
}

long SecondsFrom(double time) { return static_cast<long>(brixo::SaturatedInt64(time)); }

uint64_t CountIn(const std::map<std::string, uint64_t>& counters, const std::string& cid) {
  const auto found = counters.find(cid);
  return found == counters.end() ? 0 : found->second;
}

brixo::Feedback CoreFeedback(const BXCFeedback& feedback) {
  brixo::Feedback core;
  core.Init(feedback.title(), feedback.content());
  core.set_path(feedback.path());
  return core;
}

}  // namespace

BXCChatManager::BXCChatManager(std::weak_ptr<brixo::Director> core)
    : BXCManagerFront(std::move(core), &brixo::Director::chat_manager),
      actionMessageDelegates_(std::make_shared<DelegateSet>()),
      arrivals_([this](const std::shared_ptr<BXCMessage>& message) { RouteMessage(message); },
                [this](const std::shared_ptr<BXCMessage>& message, BXCArrivalOrder::Fetched done) {
                  FetchVoice(message, std::move(done));
                }) {}

BXCChatManager::~BXCChatManager() {
  if (const auto client = client_.lock()) client->RemoveMessageHandler(helper_.get());
}

std::shared_ptr<BXCChatManager> BXCChatManager::create() {
  std::shared_ptr<BXCChatManager> front(
      new BXCChatManager(brixo::Director::SharedDefaultDirector()));
  front->RegisterHelper();
  return front;
}

void BXCChatManager::RegisterHelper() {
  helper_ = std::make_unique<brixoios::BXCChatManagerListenerHelper>(weak_from_this(), session(),
                                                                     actionMessageDelegates_);
  const std::shared_ptr<brixo::XmppClient> client = brixo::XmppClient::SharedClient();
  client_ = client;
  if (client) client->AddMessageHandler(helper_.get());
}

std::shared_ptr<BXCChatManager> BXCChatManager::sharedManager() {
  const std::shared_ptr<BXCDirector> director = BXCDirector::defaultDirector();
  return director ? director->chatManager() : nullptr;
}

// ---- Delegates

void BXCChatManager::addDelegateForDirectMessage(Delegate delegate) {
  directMessageDelegates_.add(std::move(delegate));
}

void BXCChatManager::addDelegateForChannelMessage(Delegate delegate) {
  channelMessageDelegates_.add(std::move(delegate));
}

void BXCChatManager::addNumUnreadDelegate(Delegate delegate) {
  numUnreadDelegates_.add(std::move(delegate));
}

void BXCChatManager::addActionMessageDelegate(Delegate delegate) {
  actionMessageDelegates_->add(std::move(delegate));
}

void BXCChatManager::removeDirectMessageDelegate(const Delegate& delegate) {
  directMessageDelegates_.remove(delegate);
}

void BXCChatManager::removeChannelMessageDelegate(const Delegate& delegate) {
  channelMessageDelegates_.remove(delegate);
}

void BXCChatManager::removeNumUnreadDelegate(const Delegate& delegate) {
  numUnreadDelegates_.remove(delegate);
}

void BXCChatManager::removeActionMessageDelegate(const Delegate& delegate) {
  actionMessageDelegates_->remove(delegate);
}

// ---- Incoming messages

void BXCChatManager::PostRoute(std::weak_ptr<BXCChatManager> front,
                               std::shared_ptr<BXCMessage> message) {
  brixo::MainQueue::Post([front = std::move(front), message = std::move(message)] {
    if (const auto manager = front.lock()) manager->arrivals_.arrived(message);
  });
}

void BXCChatManager::FetchVoice(const std::shared_ptr<BXCMessage>& message,
                                BXCArrivalOrder::Fetched done) const {
  const std::shared_ptr<ChatManager> chat = Core();
  // A front whose session was replaced hears nothing more.
  if (!chat) return done(false);
  DownloadVoice(
      *chat, *message, [done](const std::string&) { done(true); },
      [done](const BXCError&) { done(true); });
}

void BXCChatManager::RouteMessage(const std::shared_ptr<BXCMessage>& message) {
  if (message->isToIM(nullptr)) return RouteDirectMessage(message);
  if (message->isToChannel()) return RouteChannelMessage(message);
  BXC_LOG("Unknown message");
}

bool BXCChatManager::CountsAsUnread(const BXCMessage& message) {
  const std::shared_ptr<BXCDirector> director = BXCDirector::defaultDirector();
  const std::shared_ptr<BXCUser> me = director ? director->me() : nullptr;
  return brixo::CountsAsUnread(message.coreMessage(), me ? me->userID() : "");
}

void BXCChatManager::RouteDirectMessage(const std::shared_ptr<BXCMessage>& message) {
  bool sentByThisDevice = false;
  message->isToIM(&sentByThisDevice);
  if (sentByThisDevice) {
    // An echo that came too late to acknowledge its send.
    BXC_LOG("Unknown self message");
    return;
  }
  BXC_LOG("direct message not from me");
  if (CountsAsUnread(*message)) addNumUnread(1, message->IMID());
  directMessageDelegates_.forEach(
      [&](BXCChatManagerDelegate& delegate) { delegate.didReceiveDirectMessage(*this, message); });
}

void BXCChatManager::RouteChannelMessage(const std::shared_ptr<BXCMessage>& message) {
  BXC_LOG("channel message");
  // The sender address of a channel message names the channel.
  const std::string cid = message->fromID();
  // What the user sent, from any device, and what no row shows are never
  // unread: the core's pair counts the same way.
  if (CountsAsUnread(*message)) {
    if (message->isMentionedMe()) addNumUnread(1, cid);
    addNumAllUnread(1, cid);
  }
  channelMessageDelegates_.forEach(
      [&](BXCChatManagerDelegate& delegate) { delegate.didReceiveChannelMessage(*this, message); });
}

void BXCChatManager::PostLateAcknowledgement(std::weak_ptr<BXCChatManager> front,
                                             std::shared_ptr<BXCMessage> echo) {
  PostToDelegatesOfKind(std::move(front), std::move(echo),
                        &BXCChatManagerDelegate::didAcknowledgeLateSend);
}

void BXCChatManager::PostHeldSendFailure(std::weak_ptr<BXCChatManager> front,
                                         std::shared_ptr<BXCMessage> failed) {
  PostToDelegatesOfKind(std::move(front), std::move(failed),
                        &BXCChatManagerDelegate::didFailHeldSend);
}

void BXCChatManager::PostToDelegatesOfKind(std::weak_ptr<BXCChatManager> front,
                                           std::shared_ptr<BXCMessage> message, DelegateCall call) {
  brixo::MainQueue::Post([front = std::move(front), message = std::move(message), call] {
    const auto manager = front.lock();
    if (!manager) return;
    auto& delegates = message->isToChannel() ? manager->channelMessageDelegates_
                                             : manager->directMessageDelegates_;
    delegates.forEach(
        [&](BXCChatManagerDelegate& delegate) { (delegate.*call)(*manager, message); });
  });
}

// ---- Network operations

void BXCChatManager::postMessage(const std::shared_ptr<BXCMessage>& message,
                                 BXCSuccessBlock /*postSuccess*/, MessageBlock receiveParsedMessage,
                                 BXCFailureBlock failure) const {
  message->setState(BXCMessageStateSending);
  message->setPreview(message->text());
  // As the cache's copy: a row of it takes the same place before and after
  // the conversation is read again.
  message->setMessageID(Message::LocalMessageId(message->clientMessageID()));
  const auto chat = Core();
  if (!chat) {
    message->setState(BXCMessageStateFailed);
    return BXCFailForReplacedSession(std::move(failure));
  }
  chat->SendMessage(message->coreMessage(),
                    [message, receiveParsedMessage = std::move(receiveParsedMessage),
                     failure = std::move(failure)](bool ok, std::unique_ptr<Message> echo) {
                      if (ok && echo) {
                        message->setState(BXCMessageStateNormal);
                        return BXCInvoke(receiveParsedMessage,
                                         BXCMessage::messageWithCoreMessage(*echo));
                      }
                      message->setState(BXCMessageStateFailed);
                      BXCInvoke(failure, BXCError{BXC_ERROR_DOMAIN, 0, "XMPP message sent failed"});
                    });
}

void BXCChatManager::postTextMessageViaHTTP(const std::string& text, BXCChannelType channelType,
                                            const std::string& channelID, BXCSuccessBlock success,
                                            BXCFailureBlock failure) const {
  WithCore(failure, [&](ChatManager& chat) {
    chat.PostTextMessage(text, channelType, channelID,
                         BXCCoreCompletion(std::move(success), std::move(failure)));
  });
}

void BXCChatManager::postFeedback(const BXCFeedback& feedback, BXCSuccessBlock success,
                                  BXCFailureBlock failure) const {
  WithCore(failure, [&](ChatManager&) {
    brixo::WebApi::Api()->PostFeedback(CoreFeedback(feedback),
                                       BXCCoreCompletion(std::move(success), std::move(failure)));
  });
}

void BXCChatManager::postFeedback(const BXCFeedback& feedback,
                                  const std::vector<uint8_t>& imageData, BXCSuccessBlock success,
                                  BXCFailureBlock failure) const {
  WithCore(failure, [&](ChatManager&) {
    brixo::WebApi::Api()->PostFeedback(CoreFeedback(feedback), imageData,
                                       BXCCoreCompletion(std::move(success), std::move(failure)));
  });
}

void BXCChatManager::markReadCursorForChannelOnServer(const std::string& channelID,
                                                      double readTimestamp, BXCSuccessBlock success,
                                                      BXCFailureBlock failure) const {
  WithCore(failure, [&](ChatManager& chat) {
    chat.MarkAsRead(channelID, BXCChannelTypeChannel, SecondsFrom(readTimestamp),
                    BXCCoreCompletion(std::move(success), std::move(failure)));
  });
}

void BXCChatManager::markReadCursorForIMOnServer(const std::string& IMID, double readTimestamp,
                                                 BXCSuccessBlock success,
                                                 BXCFailureBlock failure) const {
  WithCore(failure, [&](ChatManager& chat) {
    chat.MarkAsRead(IMID, BXCChannelTypeIM, SecondsFrom(readTimestamp),
                    BXCCoreCompletion(std::move(success), std::move(failure)));
  });
}

void BXCChatManager::syncMessagesWithServerByChannelID(const std::string& channelID,
                                                       BXCChannelType channelType,
                                                       const std::string& fromMessageID,
                                                       uint64_t limitCount, PageBlock success,
                                                       BXCFailureBlock failure) const {
  WithCore(failure, [&](ChatManager& chat) {
    chat.SyncMessagesWithServer(
        channelID, channelType, fromMessageID, ClampedCountFrom(limitCount),
        [success = std::move(success), failure = std::move(failure)](
            bool ok, const std::string& error, ChatManager::Messages messages,
            const std::string& latestID, bool more) {
          if (!ok) return BXCInvoke(failure, BXCErrorWithNSString(error));
          BXCInvoke(success, MessagesFrom(messages), more, latestID);
        });
  });
}

void BXCChatManager::syncRecentMessagesWithServer(BXCSuccessBlock success,
                                                  BXCFailureBlock failure) const {
  WithCore(failure, [&](ChatManager& chat) {
    chat.SyncRecentMessagesWithServer(10,
                                      BXCCoreCompletion(std::move(success), std::move(failure)));
  });
}

void BXCChatManager::getNumUnread(BXCSuccessBlock success, BXCFailureBlock failure) {
  WithCore(failure, [&](ChatManager&) {
    brixo::WebApi::Api()->GetNumUnread(
        [front = weak_from_this(), success = std::move(success), failure = std::move(failure)](
            bool ok, const std::string& error, brixo::UnreadMessageMap unread) {
          if (!ok) return BXCInvoke(failure, BXCErrorWithNSString(error));
          if (const auto manager = front.lock()) {
            for (const auto& [cid, counts] : unread) {
              if (counts.show > 0)
                BXC_LOG("Channel %s has %d unread messages", cid.c_str(), counts.show);
              manager->SetCountersFromServer(cid, counts.show, counts.unread);
            }
          }
          BXCInvoke(success);
        });
  });
}

void BXCChatManager::SetCountersFromServer(const std::string& cid, int32_t show, int32_t unread) {
  if (show > 0) setNumUnread(static_cast<uint64_t>(show), cid);
  if (unread > 0) setNumAllUnread(static_cast<uint64_t>(unread), cid);
}

void BXCChatManager::searchMessagesByKeyword(const std::string& keyword,
                                             const std::string& channelID, uint64_t page,
                                             uint64_t sizePerpage, SearchBlock success,
                                             BXCFailureBlock failure) const {
  WithCore(failure, [&](ChatManager& chat) {
    chat.SearchMessages(keyword, channelID, ClampedCountFrom(page), ClampedCountFrom(sizePerpage),
                        [success = std::move(success), failure = std::move(failure)](
                            bool ok, const std::string& error, ChatManager::Messages messages,
                            std::vector<std::string> tokens) {
                          if (!ok) return BXCInvoke(failure, BXCErrorWithNSString(error));
                          BXCInvoke(success, MessagesFrom(messages), std::move(tokens));
                        });
  });
}

void BXCChatManager::mentionMessagesByPage(uint64_t page, uint64_t sizePerPage,
                                           MentionBlock success, BXCFailureBlock failure) const {
  WithCore(failure, [&](ChatManager& chat) {
    chat.MentionMessages(
        ClampedCountFrom(page), ClampedCountFrom(sizePerPage),
        [success = std::move(success), failure = std::move(failure)](
            bool ok, const std::string& error, ChatManager::Messages messages, int32_t total) {
          if (!ok) return BXCInvoke(failure, BXCErrorWithNSString(error));
          BXCInvoke(success, MessagesFrom(messages), total);
        });
  });
}

void BXCChatManager::sendVoiceMessageWithPath(const std::string& path, const std::string& channelID,
                                              bool isToChannel, BXCSuccessBlock success,
                                              BXCFailureBlock failure) const {
  WithCore(failure, [&](ChatManager& chat) {
    chat.SendVoiceMessage(path, channelID, isToChannel,
                          BXCCoreCompletion(std::move(success), std::move(failure)));
  });
}

void BXCChatManager::downloadVoiceMessage(const BXCMessage& message, PathBlock success,
                                          BXCFailureBlock failure) const {
  WithCore(failure, [&](ChatManager& chat) {
    DownloadVoice(chat, message, std::move(success), std::move(failure));
  });
}

void BXCChatManager::DownloadVoice(ChatManager& chat, const BXCMessage& message, PathBlock success,
                                   BXCFailureBlock failure) {
  chat.DownloadVoiceMessage(message.coreMessage(),
                            [success = std::move(success), failure = std::move(failure)](
                                bool ok, const std::string& path, const std::string& error) {
                              if (!ok) return BXCInvoke(failure, BXCErrorWithNSString(error));
                              BXCInvoke(success, path);
                            });
}

// ---- The cache

void BXCChatManager::saveMessageToCache(const BXCMessage& message) const {
  WithCore([&](ChatManager& chat) {
    chat.SaveMessageToCache(message.coreMessage(), static_cast<long>(brixo::Clock::NowSeconds()));
  });
}

BXCChatManager::Messages BXCChatManager::fetchMessageFromCacheByChannelID(
    const std::string& channelID, double fromTime, double toTime, uint64_t limitCount,
    double* latestTimestamp, bool* hasMore) const {
  long newest = 0;
  bool more = false;
  Messages messages = WithCore([&](ChatManager& chat) {
    return MessagesFrom(
        chat.FetchMessagesFromCache(channelID, SecondsFrom(fromTime), SecondsFrom(toTime),
                                    ClampedCountFrom(limitCount), &newest, &more, false));
  });
  if (latestTimestamp != nullptr) *latestTimestamp = static_cast<double>(newest);
  if (hasMore != nullptr) *hasMore = more;
  return messages;
}

std::shared_ptr<BXCMessage> BXCChatManager::fetchLastMessageByChannelID(
    const std::string& channelID) const {
  return WithCore([&](ChatManager& chat) {
    const std::unique_ptr<Message> last = chat.FetchLastMessageFromCache(channelID);
    return last ? BXCMessage::messageWithCoreMessage(*last) : nullptr;
  });
}

void BXCChatManager::deleteMessagesFromCacheByChannelID(const std::string& channelID,
                                                        double fromTime, double toTime) const {
  WithCore([&](ChatManager& chat) {
    chat.DeleteMessagesFromCache(channelID, SecondsFrom(fromTime), SecondsFrom(toTime));
  });
}

void BXCChatManager::markMessageAsDelivered(const BXCMessage& message) const {
  WithCore([&](ChatManager& chat) { chat.MarkMessageAsDelivered(message.coreMessage(), true); });
}

std::string BXCChatManager::voiceMessageCachePath() const {
  return WithCore([&](ChatManager& chat) { return chat.VoiceMessagePathByCurrentTime(); });
}

std::string BXCChatManager::voiceMessagePathByMessage(const BXCMessage& message) const {
  return WithCore([&](ChatManager& chat) {
    return chat.VoiceMessageSavePathWithMessage(message.coreMessage());
  });
}

// ---- Drafts

void BXCChatManager::saveDraftToCache(const BXCDraft& draft) const {
  WithCore([&](ChatManager& chat) { chat.SaveDraftToCache(draft.coreDraft()); });
}

void BXCChatManager::deleteDraftFromCacheByChannelID(const std::string& channelID) const {
  WithCore([&](ChatManager& chat) { chat.DeleteDraftFromCacheByChannelId(channelID); });
}

std::shared_ptr<BXCDraft> BXCChatManager::fetchDraftFromCacheByChannelID(
    const std::string& channelID) const {
  return WithCore([&](ChatManager& chat) {
    const std::unique_ptr<brixo::Draft> draft = chat.FetchDraftFromCacheByChannelId(channelID);
    return draft ? BXCDraft::draftWithCoreDraft(*draft) : nullptr;
  });
}

// ---- Unread counters

uint64_t BXCChatManager::numUnreadInChannelFromCache(const std::string& cid) const {
  return CountIn(numUnread_, cid);
}

uint64_t BXCChatManager::numAllUnreadInChannelFromCache(const std::string& cid) const {
  return CountIn(numAllUnread_, cid);
}

uint64_t BXCChatManager::numUnread() const {
  uint64_t total = 0;
  for (const auto& [cid, count] : numUnread_) total += count;
  return total;
}

std::optional<std::string> BXCChatManager::cidForUnreadMessage() const {
  for (const auto& [cid, count] : numUnread_) {
    if (count > 0) return cid;
  }
  return std::nullopt;
}

void BXCChatManager::setNumUnread(uint64_t count, const std::string& cid) {
  SetCounter(numUnread_, cid, count);
}

void BXCChatManager::addNumUnread(uint64_t count, const std::string& cid) {
  SetCounter(numUnread_, cid, CountIn(numUnread_, cid) + count);
}

void BXCChatManager::setNumAllUnread(uint64_t count, const std::string& cid) {
  SetCounter(numAllUnread_, cid, count);
}

void BXCChatManager::addNumAllUnread(uint64_t count, const std::string& cid) {
  SetCounter(numAllUnread_, cid, CountIn(numAllUnread_, cid) + count);
}

void BXCChatManager::clearNumUnread() {
  numUnread_.clear();
  numAllUnread_.clear();
}

void BXCChatManager::markReadCursorForChannelInCache(const std::string& cid, double readTimestamp) {
  WithCore([&](ChatManager& chat) {
    chat.MarkReadCursorForChannelInCache(cid, SecondsFrom(readTimestamp));
  });
  setNumUnread(0, cid);
  setNumAllUnread(0, cid);
}

void BXCChatManager::markReadCursorForChannelInCacheInBackground(const std::string& cid,
                                                                 double readTimestamp,
                                                                 BXCSuccessBlock done) {
  if (auto chat = Core()) {
    std::shared_ptr<brixo::RunningThreads> writes = BackgroundWrites();
    writes->Started();
    std::thread([chat = std::move(chat), writes, cid, seconds = SecondsFrom(readTimestamp),
                 done = std::move(done)]() mutable {
      chat->MarkReadCursorForChannelInCache(cid, seconds);
      brixo::MainQueue::Post([done = std::move(done)] { BXCInvoke(done); });
      writes->Ended();
    }).detach();
  } else {
    BXCInvoke(done);
  }
  setNumUnread(0, cid);
  setNumAllUnread(0, cid);
}

void BXCChatManager::waitForBackgroundWrites() {
  BackgroundWrites()->WaitForAll(kBackgroundWriteWait);
}

void BXCChatManager::SetCounter(Counters& counters, const std::string& cid, uint64_t count) {
  counters[cid] = count;
  NotifyNumUnreadChangedInChannel(cid);
}

void BXCChatManager::NotifyNumUnreadChangedInChannel(const std::string& cid) {
  numUnreadDelegates_.forEach([&](BXCChatManagerDelegate& delegate) {
    delegate.numUnreadDidChangedInChannel(*this, numUnread(), cid);
  });
  numUnreadDelegates_.forEach(
      [&](BXCChatManagerDelegate& delegate) { delegate.numUnreadDidChanged(*this, numUnread()); });
}
