#ifndef BRIXO_CORE_CHAT_CHAT_MANAGER_H_
#define BRIXO_CORE_CHAT_CHAT_MANAGER_H_

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/chat/draft.h"
#include "core/chat/held_sends.h"
#include "core/chat/message.h"
#include "core/chat/voice_folder.h"
#include "core/director/object_manager.h"
#include "core/sql/field.h"
#include "core/sql/table.h"

namespace brixo {

class MessageHandler;
class NumUnreadHandler;

// The messaging manager: conversation tables, the outgoing queue
// "LocalMessageQueue" and the drafts in "Drafts". Every cache operation takes
// the director's database mutex; an SQLite failure is logged and reported as
// false, an empty result or nothing.
class ChatManager : public ObjectManager {
 public:
  using Messages = std::vector<std::unique_ptr<Message>>;
  // Runs once on the main queue: the server's copy, or false and null.
  using SendCompletion = std::function<void(bool ok, std::unique_ptr<Message> message)>;
  using PostCompletion = std::function<void(bool ok, const std::string& error)>;
  using PageCompletion = std::function<void(bool ok, const std::string& error, Messages messages,
                                            const std::string& latest_id, bool more)>;
  using SearchCompletion = std::function<void(bool ok, const std::string& error, Messages messages,
                                              std::vector<std::string> tokens)>;
  using MentionCompletion =
      std::function<void(bool ok, const std::string& error, Messages messages, int32_t total)>;
  // No age limit for the queue operations.
  static constexpr unsigned int kAnyAge = std::numeric_limits<unsigned int>::max();

  explicit ChatManager(Director* director);
  ~ChatManager() override;

  // The current director's chat manager.
  static ChatManager* DefaultManager();

  // Creates the queue and drafts tables when missing; throws sql::Exception
  // when SQLite fails.
  bool InitOrDie();

  bool UpdateTimestamp(long timestamp) const override;
  long LastTimestamp() const override;

  // Insert or replace in the message's conversation table; an id-less message
  // is stored under its local id.
  bool SaveMessageToCache(const Message& message, long unused_time = 0) const;
  // Leaves an existing row with the message's id as it is.
  bool InsertMessageIntoCache(const Message& message, long unused_time = 0) const;
  // All rows or none, then the sync time stamp; false for none.
  bool SaveMessagesToCache(const Messages& messages, long timestamp) const;
  // For callers that already hold the mutex.
  bool UnsafeSaveMessageToCache(const Message& message) const;

  // The `limit` newest messages with lower <= createdAt <= upper, oldest first
  // unless `keep_order` (then newest first). With a row, `newest_time` gets the
  // newest time and `more` whether the limit was reached.
  Messages FetchMessagesFromCache(const std::string& channel_id, long lower, long upper, int limit,
                                  long* newest_time, bool* more, bool keep_order) const;
  std::unique_ptr<Message> FetchLastMessageFromCache(const std::string& channel_id) const;
  bool DeleteMessagesFromCache(const std::string& channel_id, long lower, long upper) const;
  bool DeleteMessagesFromCache(const std::string& channel_id, long lower, long upper,
                               MessageState state) const;
  unsigned int NumUnreadInChannelFromCache(const std::string& channel_id) const;
  // Marks every row at or before `time` read; false when the table is missing.
  bool MarkReadCursorForChannelInCache(const std::string& channel_id, long time,
                                       bool unused = false) const;
  bool StarMessage(const std::string& channel_id, const std::string& message_id, bool star,
                   long unused_time = 0) const;

  void SaveLocalMessageToCache(const Message& message) const;
  // Queued messages younger than `max_age` seconds.
  Messages FetchLocalMessagesNotDeliveredFromCache(unsigned int max_age) const;
  void DeleteLocalMessagesFromCache(unsigned int max_age) const;
  void DeleteAllLocalMessagesFromCache() const;
  // The server's copy of one of our sends takes the place of its sending copy
  // and queue row in one transaction, so that no crash leaves both or none.
  bool SaveAcknowledgedMessage(const Message& echo) const;
  // The same for a send that nobody waits for any more: true when the
  // echo's conversation held its local row (failed, or sending from an
  // earlier process), which is now the server's copy.
  bool ReplaceFailedCopy(const Message& echo) const;
  // The stanzas of these sends go to a connection now: from here a process
  // that ends fails them rather than send them again.
  void MarkSendsWritten(const std::vector<std::string>& client_message_ids) const;
  // Hands the sends stored and never written (an earlier session's, held for
  // want of a connection when it ended) to the XMPP client, once each, in
  // the order they were given, with their client message ids. They were
  // read by InitOrDie, off the main thread when the session starts in the
  // background; a second call hands nothing.
  void SendHeldMessages();
  // Drops the row from the conversation table and from the queue.
  void MarkMessageAsDeliveredById(const std::string& message_id,
                                  const std::string& channel_id) const;
  // Deletes the message's row (`remove`) or rewrites it from the message.
  void MarkMessageAsDelivered(const Message& message, bool remove) const;
  void UpdateMessageStateById(const std::string& message_id, MessageState state,
                              const std::string& channel_id) const;

  void SaveDraftToCache(const Draft& draft) const;
  void DeleteDraftFromCacheByChannelId(const std::string& channel_id) const;
  void DeleteAllDraftsFromCache() const;
  std::map<std::string, std::unique_ptr<Draft>> FetchDraftsFromCache() const;
  // Null when the conversation has no draft.
  std::unique_ptr<Draft> FetchDraftFromCacheByChannelId(const std::string& channel_id) const;

  // Keeps a "sending" copy in the conversation table and the queue, hands the
  // stanza to the XMPP client and returns; the echo replaces the copy, a
  // time-out marks it failed. The copy's id is "local_" + the client message id.
  void SendMessage(const Message& message, SendCompletion completion) const;
  // Posts a text over the web API; the message itself arrives over XMPP.
  void PostTextMessage(const std::string& text, ChannelType kind, const std::string& channel_id,
                       PostCompletion completion) const;

  // Web operations: each completion runs once on the main queue; a reply
  // that arrives after the session changed touches no cache.
  void MarkAsRead(const std::string& channel_id, ChannelType kind, long read_time,
                  PostCompletion completion) const;
  // Merges the page into the conversation table: normal rows inside the
  // page's time span go, sending and failed ones stay.
  void SyncMessagesWithServer(const std::string& channel_id, ChannelType kind,
                              const std::string& latest_id, int size,
                              PageCompletion completion) const;
  void SyncRecentMessagesWithServer(int size, PostCompletion completion) const;
  void SearchMessages(const std::string& keyword, const std::string& channel_id, int page, int size,
                      SearchCompletion completion) const;
  void MentionMessages(int page, int size, MentionCompletion completion) const;
  // Replaces the XMPP client's unread pairs and notifies its listeners.
  void GetNumUnreadFromServer(PostCompletion completion) const;

  // The XMPP client's unread pairs ((all << 32) + shown); 0 without a client.
  uint64_t NumUnreadInChannelFromMemCache(const std::string& channel_id) const;
  uint64_t NumUnreadInCurrentTeam() const;
  std::string FirstChannelHasUnreadMessage() const;

  // Forwarded to the XMPP client installed at the call; the caller keeps the
  // listener.
  void AddMessageHandler(MessageHandler* handler) const;
  void RemoveMessageHandler(MessageHandler* handler) const;
  void AddNumUnreadHandler(NumUnreadHandler* handler) const;
  void RemoveNumUnreadHandler(NumUnreadHandler* handler) const;

  // Voice files of the current team and user, voiceRoot/<team>/<user>/Voice.
  // Each path operation creates the folder when missing.
  std::string VoiceMessageBasePath() const;
  std::string VoiceMessagePathByCurrentTime() const;
  // Empty when the message's entity JSON names no usable id.
  std::string VoiceMessageSavePathWithMessage(const Message& message) const;
  // Uploads a recording of the voice folder; the server posts the voice
  // message into the conversation and the recording takes the file's id as
  // its name. The completion runs once, on the main queue.
  void SendVoiceMessage(const std::string& file_path, const std::string& channel_id,
                        bool to_channel, VoiceFolder::SendCompletion completion) const;
  // Fetches a voice message's file when missing; see VoiceFolder::Download.
  void DownloadVoiceMessage(const Message& message,
                            VoiceFolder::DownloadCompletion completion) const;

  std::string voiceRoot;

 private:
  std::unique_ptr<sql::Table> ConversationTable(const std::string& channel_id) const;
  static std::string TableNameFromMessage(const Message& message);
  static sql::Record RecordByMessage(const sql::FieldSet& fields, const Message& message);
  static std::unique_ptr<Message> MessageFromRecord(const sql::Record& record);
  static sql::Record RecordByRecentMessage(const sql::FieldSet& fields, const Draft& draft);
  static std::unique_ptr<Draft> DraftFromRecord(const sql::Record& record);
  // True when the table is missing: there is nothing to delete.
  bool DeleteFromConversation(const char* operation, const std::string& channel_id,
                              const std::string& condition) const;
  // Runs "UPDATE <table> SET <assignment>"; false when the table is missing.
  bool UpdateConversation(const char* operation, const std::string& channel_id,
                          const std::string& assignment) const;
  static Messages MessagesFromRows(const sql::Table& table);
  // The conversation's copy and the queue's copy of a message being sent,
  // and its place among the held sends, all or none.
  bool SaveSendingCopies(const Message& local) const;
  // Gives the stored sending copy to the XMPP client; `completion` may be
  // empty. See XmppClient::SendTextMessage for `awaited`.
  void HandToClient(const Message& local, SendCompletion completion, bool awaited) const;
  // Only a written send can fail: a held one stays sending for the next session.
  void FailSendIfWritten(const std::string& local_id, const std::string& channel_id) const;
  // The cached row of the send, if it shows failed; a channel's row with its id.
  std::unique_ptr<Message> FailedCopy(const std::string& local_id,
                                      const std::string& channel_id) const;
  // Sends of a session that ended will never complete: their rows show failed.
  void FailSendsOfEndedSessions() const;
  // The queue's copies of the held sends, in the order they were given.
  Messages ReadHeldMessages() const;
  void MergeHistoryPage(const std::string& channel_id, const Messages& page) const;
  static void KeepNewest(Messages* page, int size);
  // From 2000-01-01 to a day past now.
  static bool IsPlausibleTime(int64_t created_at);
  static constexpr int64_t kEarliestMessageTime = 946684800;
  static constexpr int64_t kMessageTimeSlack = 24 * 60 * 60;
  VoiceFolder CurrentVoiceFolder() const;

  std::unique_ptr<sql::Table> drafts_table_;
  std::unique_ptr<sql::Table> local_queue_table_;
  std::unique_ptr<HeldSends> held_sends_;
  // Read at start, before this session could add a send of its own.
  Messages held_messages_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_CHAT_CHAT_MANAGER_H_
