/*
 * Stores messages and drafts in SQLite and moves messages between that cache, the XMPP client and
 * the web API. A send is written under a local id to its conversation's table, to the queue and to
 * the held sends before it goes to the client; the server's echo later replaces those copies, and
 * a failure marks the conversation's copy failed. Web API replies are merged into the cache only
 * while the session that asked still runs. The database methods work inside Guarded, which is
 * given the value to return on failure, and nearly all take ScopedLock, because the queue and
 * drafts table objects are shared. InitOrDie must succeed before the cache is used.
 */
#include "core/chat/chat_manager.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "core/api/web_api.h"
#include "core/chat/client_message_id.h"
#include "core/chat/conversation_tables.h"
#include "core/chat/row_kind.h"
#include "core/director/director.h"
#include "core/director/scoped_transaction.h"
#include "core/sql/sql_common.h"
#include "core/sql/sql_exception.h"
#include "core/user/team.h"
#include "core/user/user.h"
#include "core/utils/check.h"
#include "core/utils/clock.h"
#include "core/utils/log.h"
#include "core/utils/saturated.h"
#include "core/xmpp/xmpp_client.h"

namespace brixo {
namespace {

// UpdateTimestamp writes and LastTimestamp reads under this one key, so both must keep using it.
const char kMessageTimeStampKey[] = "message_last_time_stamp";

// These two tables stand beside the per-conversation ones. The names are part of the stored
// database: with a new name, the rows already kept under the old one would no longer be found.
const char kLocalMessageQueueTbName[] = "LocalMessageQueue";
const char kDraftsTbName[] = "Drafts";

// The channel id is the primary key, so a conversation has at most one draft and saving a new one
// replaces the old.
const sql::Field definition_recent_messages[] = {
    sql::Field(kMessageChannelId, sql::kTypeText, sql::kFlagPrimaryKey),
    sql::Field(kMessageContent, sql::kTypeText),
    sql::Field(kMessageTimestamp, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(sql::kUseEnd),
};

// A copy named by its local id when it has no id of its own.
std::unique_ptr<Message> WithLocalIdIfMissing(const Message& message) {
  // Works on a clone, since the caller's message is const. Without the local id, all messages
  // lacking an id would be stored under the same empty one and take each other's row.
  std::unique_ptr<Message> copy = message.Clone();
  if (copy->messageID.empty()) copy->messageID = Message::LocalMessageId(copy->clientMessageID);
  return copy;
}

// Builds a condition for open() and deleteRecords(), where an empty string means all rows. With
// the clock at 1000000 and a max_age of 3600 the condition is a timestamp above 996400, so a row
// exactly 3600 seconds old does not match.
std::string YoungerThan(unsigned int max_age) {
  if (max_age == ChatManager::kAnyAge) return "";
  return std::string(kMessageTimestamp) + ">" + std::to_string(Clock::NowSeconds() - max_age);
}

// A time as it was stored: an integer as it stands, a real number (another
// writer's) cut toward zero and clamped to 64 bits.
int64_t StoredSeconds(const sql::Record& record, const char* column) {
  // A record without this column counts as time 0 instead of failing the whole read.
  const sql::Value* value = record.getValue(column);
  if (!value) return 0;
  const int64_t whole = value->asInteger();
  const double number = value->asDouble();
  // The comparison is made in doubles so that an integer too large for a double to hold exactly
  // still matches its own rounded value and is returned unrounded. For 1700000000.9 the cut value
  // is 1700000000, which is what comes back; a real number beyond 64 bits cannot match and is
  // clamped.
  return static_cast<double>(whole) == std::trunc(number) ? whole : SaturatedInt64(number);
}

// Bound, so every acknowledgement runs the same prepared statements.
sql::BoundStatement MessageIdIs(const std::string& message_id) {
  sql::BoundStatement condition;
  condition.append(std::string(kMessageId) + "=").appendText(message_id);
  return condition;
}

}  // namespace

// The tables and held_sends_ are not made here but in InitOrDie, so the cache methods that use
// them cannot run before it.
ChatManager::ChatManager(Director* director) : ObjectManager(director) {}

ChatManager::~ChatManager() = default;

// Null while there is no default director, so callers must check the result.
ChatManager* ChatManager::DefaultManager() {
  Director* director = Director::DefaultDirector();
  return director ? director->chat_manager() : nullptr;
}

// Failure is reported by returning false. The order of the steps matters: the queue and the held
// sends must exist before FailSendsOfEndedSessions, whose update covers the queue and asks which
// sends are held.
bool ChatManager::InitOrDie() {
  sqlite3* handle = MainDatabaseHandler();
  if (!handle) return false;
  drafts_table_ = std::make_unique<sql::Table>(handle, kDraftsTbName, definition_recent_messages);
  local_queue_table_ =
      std::make_unique<sql::Table>(handle, kLocalMessageQueueTbName, ConversationTables::Fields());
  bool success = CreateTableIfMissing(drafts_table_.get(), "cid_index", kMessageChannelId);
  if (!BRIXO_CHECK(success)) return false;
  success = CreateTableIfMissing(local_queue_table_.get(), "msg_id", kMessageId);
  if (!BRIXO_CHECK(success)) return false;
  held_sends_ = std::make_unique<HeldSends>(handle);
  if (!BRIXO_CHECK(held_sends_->CreateIfMissing())) return false;
  FailSendsOfEndedSessions();
  // A new message must not take a stored send's local id, and with it its row.
  for (const auto& queued : FetchLocalMessagesNotDeliveredFromCache(kAnyAge)) {
    ReserveClientMessageId(queued->clientMessageID);
  }
  // Read before this session sends anything. SaveSendingCopies adds this session's own sends to
  // the same held list, and SendMessage hands those over itself, so a later read would make
  // SendHeldMessages send them a second time.
  held_messages_ = ReadHeldMessages();
  return true;
}

// Runs from InitOrDie, when this session has sent nothing yet. A row still marked as sending was
// therefore left by an earlier session, and no completion remains that could settle it.
void ChatManager::FailSendsOfEndedSessions() const {
  Guarded("FailSendsOfEndedSessions", false, [&] {
    const auto lock = ScopedLock();
    // Only a send leaves a row in the queue; without one there is nothing to look for.
    if (local_queue_table_->totalRecordCount() == 0) return true;
    // One transaction spans the conversation tables and the queue, so a failure part way does not
    // leave the two copies of a send in different states.
    ScopedTransaction transaction = Transaction();
    // A held one never left this device: the next connection sends it.
    const std::string failed =
        std::string(" SET ") + kMessageState + "=" +
        std::to_string(WireNumber(MessageState::kFailed)) + " WHERE " + kMessageState + "=" +
        std::to_string(WireNumber(MessageState::kSending)) + " AND " + HeldSends::NotHeld();
    // The queue row does not tell which channel a message went to, so the update goes through the
    // conversation tables one by one instead of looking up the right one.
    for (const std::string& name : ConversationTables::Names(MainDatabaseHandler())) {
      sql::Table table(MainDatabaseHandler(), name, ConversationTables::Fields());
      table.query("UPDATE " + sql::ident(name) + failed);
    }
    // The queue row stays, failed like its conversation's copy: it is what a
    // resend of queued messages reads, and a resend of the copy takes its place.
    local_queue_table_->query("UPDATE " + sql::ident(kLocalMessageQueueTbName) + failed);
    return transaction.Commit();
  });
}

bool ChatManager::UpdateTimestamp(long timestamp) const {
  return UpdateTimestampForKey(timestamp, kMessageTimeStampKey);
}

long ChatManager::LastTimestamp() const { return LastTimestampForKey(kMessageTimeStampKey); }

// Adds the message or replaces the row that has its id. A message without an id is stored under
// its local id, which is also the id MarkMessageAsDelivered looks for.
bool ChatManager::SaveMessageToCache(const Message& message, long) const {
  const std::unique_ptr<Message> copy = WithLocalIdIfMissing(message);
  return Guarded("SaveMessageToCache", false, [&] {
    const auto lock = ScopedLock();
    const auto table = ConversationTable(copy->ChannelID());
    const sql::Record record = RecordByMessage(table->fields(), *copy);
    // A conversation has no table until something is stored for it, so the write is passed to
    // WriteMaking as a callable instead of being run directly on the table.
    return ConversationTables::WriteMaking(table.get(),
                                           [&] { return table->addOrReplaceRecord(&record); });
  });
}

// Unlike SaveMessageToCache this leaves a row that already has the id as it is, so flags such as
// read and star survive a repeated insert. The message needs an id of its own, because no local id
// is filled in here.
bool ChatManager::InsertMessageIntoCache(const Message& message, long) const {
  return Guarded("InsertMessageIntoCache", false, [&] {
    const auto lock = ScopedLock();
    const auto table = ConversationTable(message.ChannelID());
    const sql::Record record = RecordByMessage(table->fields(), message);
    return ConversationTables::WriteMaking(table.get(), [&] {
      return table->addRecordIfNotExists(&record, kMessageId, message.messageID);
    });
  });
}

bool ChatManager::SaveMessagesToCache(const Messages& messages, long timestamp) const {
  return Guarded("SaveMessagesToCache", false, [&] {
    const auto lock = ScopedLock();
    ScopedTransaction transaction = Transaction();
    // A batch can mix conversations. Each message is written to the table named after its own
    // channel, and all of them share the one transaction.
    ConversationTables tables(MainDatabaseHandler());
    for (const auto& message : messages) {
      sql::Table* table = tables.For(TableNameFromMessage(*message));
      const sql::Record record = RecordByMessage(table->fields(), *message);
      table->addOrReplaceRecord(&record);
    }
    // The rows and the timestamp go into the same commit. If they were stored apart, a failure
    // between them could leave a stamp that claims messages the cache does not have.
    return CommitStamped(transaction, timestamp);
  });
}

// Takes no ScopedLock, unlike the other writers here: the caller must already hold it or otherwise
// keep other threads off the database. It also stores the id as given, without filling in a local
// one.
bool ChatManager::UnsafeSaveMessageToCache(const Message& message) const {
  return Guarded("UnsafeSaveMessageToCache", false, [&] {
    const auto table = ConversationTable(message.ChannelID());
    const sql::Record record = RecordByMessage(table->fields(), message);
    return ConversationTables::WriteMaking(table.get(),
                                           [&] { return table->addOrReplaceRecord(&record); });
  });
}

// Picks the newest rows within the times, up to the limit, and returns them oldest first unless
// keep_order asks for newest first. On failure the result is empty, just as for a conversation
// without rows.
ChatManager::Messages ChatManager::FetchMessagesFromCache(const std::string& channel_id, long lower,
                                                          long upper, int limit, long* newest_time,
                                                          bool* more, bool keep_order) const {
  Messages messages = Guarded("FetchMessagesFromCache", Messages(), [&] {
    const auto lock = ScopedLock();
    const auto table = ConversationTable(channel_id);
    // Makes the table first, so that opening a conversation never stored before gives an empty
    // page and not an SQL error.
    ConversationTables::CreateIfMissing(table.get());
    sql::BoundStatement page = ConversationTables::WithinTimes(lower, upper);
    // Descending order makes the limit cut off the oldest rows. With rows at 1 to 50 and a limit
    // of 20, the page holds 50 down to 31. SQLite takes a negative limit as none.
    page.append(std::string(" ORDER BY ") + kMessageTimestamp + " DESC LIMIT ")
        .appendInteger(limit);
    table->openWhere(page);
    return MessagesFromRows(*table);
  });
  // Must come before the sort below, while the front row is still the newest. An empty page leaves
  // both outputs untouched, so callers have to initialise them. A full page sets more to true even
  // if it happens to end at the very last row: 20 rows for a limit of 20 give true, 19 give false.
  if (!messages.empty()) {
    if (newest_time) *newest_time = static_cast<long>(messages.front()->createdAt);
    if (more) *more = static_cast<int>(messages.size()) == limit;
  }
  if (!keep_order) {
    std::stable_sort(messages.begin(), messages.end(),
                     [](const auto& a, const auto& b) { return a->createdAt < b->createdAt; });
  }
  return messages;
}

// Null when the conversation has no table, has no rows or cannot be read. In an empty table MAX is
// NULL, and a comparison with NULL matches nothing. If several messages share the newest second,
// the first row found is taken.
std::unique_ptr<Message> ChatManager::FetchLastMessageFromCache(
    const std::string& channel_id) const {
  return Guarded("FetchLastMessageFromCache", std::unique_ptr<Message>(), [&] {
    const auto lock = ScopedLock();
    const auto table = ConversationTable(channel_id);
    if (!table->exists()) return std::unique_ptr<Message>();
    table->open(std::string(kMessageTimestamp) + "=(SELECT MAX(" + kMessageTimestamp + ")FROM " +
                sql::ident(table->name()) + ")");
    const sql::Record* row = table->getTopRecord();
    return row ? MessageFromRecord(*row) : std::unique_ptr<Message>();
  });
}

bool ChatManager::DeleteMessagesFromCache(const std::string& channel_id, long lower,
                                          long upper) const {
  return DeleteFromConversation("DeleteMessagesFromCache", channel_id,
                                ConversationTables::TimeSpan(lower, upper));
}

// The state narrows the deletion. MergeHistoryPage passes kNormal, so that unsent and failed
// copies within the same times survive when a server page replaces the rest.
bool ChatManager::DeleteMessagesFromCache(const std::string& channel_id, long lower, long upper,
                                          MessageState state) const {
  return DeleteFromConversation("DeleteMessagesFromCache", channel_id,
                                ConversationTables::TimeSpan(lower, upper) + " AND " +
                                    kMessageState + "=" + std::to_string(WireNumber(state)));
}

// SQL only narrows the rows to those not read; which of them count is decided in code by
// CountsAsUnread, which needs the whole message and the user's uid. A conversation without a table
// has none.
unsigned int ChatManager::NumUnreadInChannelFromCache(const std::string& channel_id) const {
  return Guarded("NumUnreadInChannelFromCache", 0u, [&] {
    const auto lock = ScopedLock();
    const auto table = ConversationTable(channel_id);
    if (!table->exists()) return 0u;
    table->open(std::string(kMessageRead) + "=0");
    const Messages rows = MessagesFromRows(*table);
    // The shared pointer keeps the user alive while the uid is copied. Without a user the rows are
    // compared with an empty uid.
    const std::shared_ptr<const User> me = director()->me();
    const std::string my_uid = me ? me->uid() : "";
    return static_cast<unsigned int>(std::count_if(
        rows.begin(), rows.end(), [&](const auto& row) { return CountsAsUnread(*row, my_uid); }));
  });
}

// Only unread rows, found through their index: opening a long conversation
// would otherwise rewrite all of its rows every time.
bool ChatManager::MarkReadCursorForChannelInCache(const std::string& channel_id, long time,
                                                  bool) const {
  // The cursor is inclusive: with a time of 100, rows at 99 and 100 become read and one at 101
  // stays unread.
  return UpdateConversation("MarkReadCursorForChannelInCache", channel_id,
                            std::string(kMessageRead) + "=1 WHERE " + kMessageTimestamp +
                                "<=" + std::to_string(time) + " AND " + kMessageRead + "=0");
}

// Changes the cached row only and tells the server nothing. It also returns false when the
// conversation has no table yet.
bool ChatManager::StarMessage(const std::string& channel_id, const std::string& message_id,
                              bool star, long) const {
  const bool success = UpdateConversation("StarMessage", channel_id,
                                          std::string(kMessageStar) + "=" + (star ? "1" : "0") +
                                              " WHERE " + Equals(kMessageId, message_id));
  if (!success) log_error("Star failed");
  return success;
}

// Writes the queue alone and leaves the conversation's copy as it is; SaveSendingCopies is the one
// that writes both.
void ChatManager::SaveLocalMessageToCache(const Message& message) const {
  Guarded("SaveLocalMessageToCache", false, [&] {
    const auto lock = ScopedLock();
    const sql::Record record = RecordByMessage(local_queue_table_->fields(), message);
    return local_queue_table_->addOrReplaceRecord(&record);
  });
}

// Stores the three traces of a send: the conversation's row, the queue row, and the held mark
// saying that it has not left this device. The message must already carry its local id, since all
// three are found by it later.
bool ChatManager::SaveSendingCopies(const Message& local) const {
  return Guarded("SaveSendingCopies", false, [&] {
    const auto lock = ScopedLock();
    // One commit: each costs the disk a flush, and a send waits for them.
    ScopedTransaction transaction = Transaction();
    // Both tables have the same columns: one row serves both copies.
    const auto table = ConversationTable(local.ChannelID());
    const sql::Record record = RecordByMessage(ConversationTables::Fields(), local);
    // The chain stops at the first step that fails, and the commit comes last. A send is therefore
    // recorded in all three places or in none, as the transaction is rolled back when it ends
    // uncommitted.
    return ConversationTables::WriteMaking(table.get(),
                                           [&] { return table->addOrReplaceRecord(&record); }) &&
           local_queue_table_->addOrReplaceRecord(&record) &&
           held_sends_->Add(local.messageID, local.ChannelID()) && transaction.Commit();
  });
}

// A row stays in the queue until its message is acknowledged or deleted, so the result can hold
// failed sends as well as those still under way.
ChatManager::Messages ChatManager::FetchLocalMessagesNotDeliveredFromCache(
    unsigned int max_age) const {
  return Guarded("FetchLocalMessagesNotDeliveredFromCache", Messages(), [&] {
    const auto lock = ScopedLock();
    local_queue_table_->open(YoungerThan(max_age));
    return MessagesFromRows(*local_queue_table_);
  });
}

// Clears queue rows only. The conversations keep their copies, and a held mark may outlast its
// queue row, which ReadHeldMessages allows for.
void ChatManager::DeleteLocalMessagesFromCache(unsigned int max_age) const {
  Guarded("DeleteLocalMessagesFromCache", false, [&] {
    const auto lock = ScopedLock();
    return local_queue_table_->deleteRecords(YoungerThan(max_age));
  });
}

void ChatManager::DeleteAllLocalMessagesFromCache() const { DeleteLocalMessagesFromCache(kAnyAge); }

// Swaps the local copy of a send for the server's echo. The two are matched by the client message
// id, which the echo must carry, since its messageID is the server's own.
bool ChatManager::SaveAcknowledgedMessage(const Message& echo) const {
  const std::string local_id = Message::LocalMessageId(echo.clientMessageID);
  return Guarded("SaveAcknowledgedMessage", false, [&] {
    const auto lock = ScopedLock();
    ScopedTransaction transaction = Transaction();
    const auto table = ConversationTable(echo.ChannelID());
    const sql::Record record = RecordByMessage(table->fields(), echo);
    // Left uncommitted (rolled back) when any step fails.
    return ConversationTables::WriteMaking(table.get(),
                                           [&] {
                                             // The echo has a different id from the local row, so
                                             // adding it alone would show the message twice. The
                                             // local row has to go in the same transaction, or a
                                             // failed add would lose the message altogether.
                                             return table->deleteWhere(MessageIdIs(local_id)) &&
                                                    table->addOrReplaceRecord(&record);
                                           }) &&
           local_queue_table_->deleteWhere(MessageIdIs(local_id)) &&
           held_sends_->Remove({local_id}) && transaction.Commit();
  });
}

// Tells an echo of a send stored on this device from one that is not. It looks only for a row with
// the local id and does not check its state. False means either that there was no such row or that
// the replacement failed; the lookup gives up its lock before SaveAcknowledgedMessage takes its
// own.
bool ChatManager::ReplaceFailedCopy(const Message& echo) const {
  const std::string local_id = Message::LocalMessageId(echo.clientMessageID);
  const bool found = Guarded("ReplaceFailedCopy", false, [&] {
    const auto lock = ScopedLock();
    const auto table = ConversationTable(echo.ChannelID());
    return table->exists() && table->openWhere(MessageIdIs(local_id)) && table->recordCount() > 0;
  });
  return found && SaveAcknowledgedMessage(echo);
}

// Drops the held mark of sends that have gone out. From then on FailSendIfWritten may mark them
// failed, and the next InitOrDie fails them if they are still sending, where a held one would be
// sent again.
void ChatManager::MarkSendsWritten(const std::vector<std::string>& client_message_ids) const {
  std::vector<std::string> local_ids;
  for (const std::string& id : client_message_ids) {
    local_ids.push_back(Message::LocalMessageId(id));
  }
  Guarded("MarkSendsWritten", false, [&] {
    const auto lock = ScopedLock();
    ScopedTransaction transaction = Transaction();
    return held_sends_->Remove(local_ids) && transaction.Commit();
  });
}

// Lists the held ids first and then reads each queue row in a Guarded step of its own, so one row
// that cannot be read is skipped without losing the others. The held order is kept, and with it
// the order of sending.
ChatManager::Messages ChatManager::ReadHeldMessages() const {
  using Held = std::vector<std::pair<std::string, std::string>>;
  const Held held = Guarded("ReadHeldMessages", Held(), [&] {
    const auto lock = ScopedLock();
    return held_sends_->InOrder();
  });
  Messages messages;
  for (const auto& [local_id, channel_id] : held) {
    // The explicit capture of local_id is needed because C++17 does not let a lambda capture a
    // structured binding by name alone.
    Messages queued = Guarded("ReadHeldMessages", Messages(), [&, &local_id = local_id] {
      const auto lock = ScopedLock();
      local_queue_table_->openWhere(MessageIdIs(local_id));
      return MessagesFromRows(*local_queue_table_);
    });
    // The queue may have been cleared since the send was held; without its row there is no text
    // left to send.
    if (queued.empty()) continue;
    // A stored row does not keep a channel's id; the held row does.
    std::unique_ptr<Message>& message = queued.front();
    if (message->toType == ChannelType::kChannel) message->channelID = channel_id;
    messages.push_back(std::move(message));
  }
  return messages;
}

// The list is emptied before the first message is handed over, so a second call, such as after a
// reconnect, does not send them again. They go out without a completion and as not awaited,
// because the code that asked for them ended with its session.
void ChatManager::SendHeldMessages() {
  for (const auto& message : std::exchange(held_messages_, {})) {
    HandToClient(*message, nullptr, false);
  }
}

// A held send has not been written to a connection, so its row stays as sending for a later
// session to send. The held check is part of the UPDATE itself, so no other change can slip in
// between the check and the new state.
void ChatManager::FailSendIfWritten(const std::string& local_id,
                                    const std::string& channel_id) const {
  UpdateConversation("FailSendIfWritten", channel_id,
                     std::string(kMessageState) + "=" +
                         std::to_string(WireNumber(MessageState::kFailed)) + " WHERE " +
                         Equals(kMessageId, local_id) + " AND " + HeldSends::NotHeld());
}

// Reads back what FailSendIfWritten left. A send that is still held was not marked, so this gives
// null and no failure is announced for it.
std::unique_ptr<Message> ChatManager::FailedCopy(const std::string& local_id,
                                                 const std::string& channel_id) const {
  std::unique_ptr<Message> copy = Guarded("FailedCopy", std::unique_ptr<Message>(), [&] {
    const auto lock = ScopedLock();
    const auto table = ConversationTable(channel_id);
    if (!table->exists() || !table->openWhere(MessageIdIs(local_id))) {
      return std::unique_ptr<Message>();
    }
    const sql::Record* row = table->getTopRecord();
    return row ? MessageFromRecord(*row) : std::unique_ptr<Message>();
  });
  if (!copy || copy->state != MessageState::kFailed) return nullptr;
  // The row does not keep a channel's id, so it is put back from the argument, as ReadHeldMessages
  // does; otherwise ChannelID() could not lead back to this conversation.
  if (copy->toType == ChannelType::kChannel) copy->channelID = channel_id;
  return copy;
}

// Deletes both local copies in one commit instead of changing a state. The queue row goes even
// when the conversation has no table.
void ChatManager::MarkMessageAsDeliveredById(const std::string& message_id,
                                             const std::string& channel_id) const {
  Guarded("MarkMessageAsDeliveredById", false, [&] {
    const auto lock = ScopedLock();
    ScopedTransaction transaction = Transaction();
    const auto table = ConversationTable(channel_id);
    if (table->exists()) table->deleteRecords(Equals(kMessageId, message_id));
    local_queue_table_->deleteRecords(Equals(kMessageId, message_id));
    return transaction.Commit();
  });
}

// Either deletes the conversation's row or rewrites it in place from the given message, all
// columns included, so the message must be complete. The queue is not touched.
void ChatManager::MarkMessageAsDelivered(const Message& message, bool remove) const {
  // The rewritten row keeps the id it is found by, also for an id-less message.
  const std::unique_ptr<Message> copy = WithLocalIdIfMissing(message);
  Guarded("MarkMessageAsDelivered", false, [&] {
    const auto lock = ScopedLock();
    const auto table = ConversationTable(copy->ChannelID());
    if (!table->exists()) return false;
    if (remove) return table->deleteRecords(Equals(kMessageId, copy->messageID));
    const sql::Record record = RecordByMessage(table->fields(), *copy);
    return table->updateRecord(&record, Equals(kMessageId, copy->messageID));
  });
}

// Changes the conversation's copy only; a queue row with the same id keeps its own state.
void ChatManager::UpdateMessageStateById(const std::string& message_id, MessageState state,
                                         const std::string& channel_id) const {
  UpdateConversation("UpdateMessageStateById", channel_id,
                     std::string(kMessageState) + "=" + std::to_string(WireNumber(state)) +
                         " WHERE " + Equals(kMessageId, message_id));
}

void ChatManager::SaveDraftToCache(const Draft& draft) const {
  Guarded("SaveDraftToCache", false, [&] {
    const auto lock = ScopedLock();
    const sql::Record record = RecordByRecentMessage(drafts_table_->fields(), draft);
    return drafts_table_->addOrReplaceRecord(&record);
  });
}

void ChatManager::DeleteDraftFromCacheByChannelId(const std::string& channel_id) const {
  Guarded("DeleteDraftFromCacheByChannelId", false, [&] {
    const auto lock = ScopedLock();
    return drafts_table_->deleteRecords(Equals(kMessageChannelId, channel_id));
  });
}

void ChatManager::DeleteAllDraftsFromCache() const {
  Guarded("DeleteAllDraftsFromCache", false, [&] {
    const auto lock = ScopedLock();
    return drafts_table_->deleteRecords("");
  });
}

std::map<std::string, std::unique_ptr<Draft>> ChatManager::FetchDraftsFromCache() const {
  using Drafts = std::map<std::string, std::unique_ptr<Draft>>;
  return Guarded("FetchDraftsFromCache", Drafts(), [&] {
    const auto lock = ScopedLock();
    // The rows stay in the shared table object after open(), so the lock must be held until they
    // have been turned into drafts. Another open() in between would replace them.
    drafts_table_->open();
    Drafts drafts;
    for (int i = 0; i < drafts_table_->recordCount(); ++i) {
      std::unique_ptr<Draft> draft = DraftFromRecord(*drafts_table_->getRecord(i));
      // The key is copied out first, so that it does not refer into a draft that is being moved in
      // the same call.
      const std::string channel_id = draft->channelID;
      drafts.emplace(channel_id, std::move(draft));
    }
    return drafts;
  });
}

// Null when the conversation has no draft, and also when the read fails, so callers cannot tell
// the two apart.
std::unique_ptr<Draft> ChatManager::FetchDraftFromCacheByChannelId(
    const std::string& channel_id) const {
  return Guarded("FetchDraftFromCacheByChannelId", std::unique_ptr<Draft>(), [&] {
    const auto lock = ScopedLock();
    drafts_table_->open(Equals(kMessageChannelId, channel_id));
    const sql::Record* row = drafts_table_->getTopRecord();
    return row ? DraftFromRecord(*row) : std::unique_ptr<Draft>();
  });
}

// Stores first and sends second, so that a send cut short by the end of the program is still on
// disk for the next InitOrDie to fail or send again. The caller's message stays unchanged; state,
// preview and local id are set on a clone.
void ChatManager::SendMessage(const Message& message, SendCompletion completion) const {
  std::unique_ptr<Message> local = message.Clone();
  local->state = MessageState::kSending;
  local->preview = local->text;
  // Client message ids never repeat; createdAt alone would within one second.
  local->messageID = Message::LocalMessageId(local->clientMessageID);
  // A message the cache could not keep (a full disk) is not sent: it could
  // never be shown as sent, nor be sent again.
  if (!SaveSendingCopies(*local)) {
    // The failure takes the same route as a real send's result instead of calling the completion
    // from within SendMessage.
    XmppClient::HandleSendTextMessageCallbackInEventDispatchThread(std::move(completion), false,
                                                                   nullptr);
    return;
  }
  HandToClient(*local, std::move(completion), true);
}

// The common last step for new sends and held ones. The message must already be stored under its
// local id, because the callback finds the row by it. awaited tells whether a caller waits for the
// result.
void ChatManager::HandToClient(const Message& local, SendCompletion completion,
                               bool awaited) const {
  const std::string channel_id = local.ChannelID();
  const std::string stanza = Message::XmppTextMessage(local.toType, channel_id, local.toID,
                                                      local.text, local.clientMessageID);
  const std::shared_ptr<XmppClient> client = XmppClient::SharedClient();
  // The callback may outlive the session, so it holds the director and the client weakly and keeps
  // neither alive. The manager is a bare pointer and must not be used before the check below has
  // shown that a living director still owns it.
  auto delivered = [director = director()->weak_from_this(), manager = this, channel_id,
                    local_id = local.messageID, awaited, client = std::weak_ptr(client),
                    completion = std::move(completion)](bool ok, std::unique_ptr<Message> echo) {
    // A session initialised again has replaced this manager: its cache is
    // not this one's. An acknowledged copy was already replaced on the
    // receive thread.
    const std::shared_ptr<Director> owner = director.lock();
    // A failure touches the cache only if this manager is still the director's current one. The
    // comparison uses the pointer's value alone, and owner keeps the director alive during the
    // calls that follow.
    if (!ok && owner && owner->chat_manager() == manager) {
      manager->FailSendIfWritten(local_id, channel_id);
      // Nobody waits for a held send: its row is told of by the listeners.
      const std::shared_ptr<XmppClient> sender = client.lock();
      // Only a send without a waiting caller is announced, and only if its row really became
      // failed; an awaited one is reported through its completion.
      const std::unique_ptr<Message> failed =
          awaited || !sender ? nullptr : manager->FailedCopy(local_id, channel_id);
      if (failed) sender->NotifyHeldSendFailure(*failed);
    }
    // The completion runs even after the session has been replaced, so a caller is not left
    // waiting. It gets the echo only on success and null otherwise.
    if (completion) completion(ok, ok ? std::move(echo) : nullptr);
  };
  // Without a client nothing was written and the held mark remains. The callback still runs with
  // false, but FailSendIfWritten then leaves the row as sending.
  if (!client) {
    XmppClient::HandleSendTextMessageCallbackInEventDispatchThread(std::move(delivered), false,
                                                                   nullptr);
    return;
  }
  client->SendTextMessage(stanza, local.Addressee(), local.clientMessageID, std::move(delivered),
                          awaited);
}

// Posts through the web API and leaves no copy in the conversation, the queue or the held sends,
// so none of the resend handling of SendMessage applies.
void ChatManager::PostTextMessage(const std::string& text, ChannelType kind,
                                  const std::string& channel_id, PostCompletion completion) const {
  WebApi::Api()->PostTextMessage(
      text, kind, channel_id,
      [completion = std::move(completion)](bool ok, const std::string& error) {
        // Calling an empty std::function throws, so a caller that wants no answer can pass none.
        // The other completions are checked for the same reason.
        if (completion) completion(ok, error);
      });
}

// Moves the read cursor on the server only; the cached rows change through
// MarkReadCursorForChannelInCache.
void ChatManager::MarkAsRead(const std::string& channel_id, ChannelType kind, long read_time,
                             PostCompletion completion) const {
  WebApi::Api()->PutReadCursor(
      channel_id, kind, read_time,
      [completion = std::move(completion)](bool ok, const std::string& error) {
        if (completion) completion(ok, error);
      });
}

void ChatManager::SyncMessagesWithServer(const std::string& channel_id, ChannelType kind,
                                         const std::string& latest_id, int size,
                                         PageCompletion completion) const {
  // The generation is noted when the request starts and compared when the reply comes. A page
  // asked for by an earlier session is not merged into the cache of the present one, and this is
  // used only behind that check.
  WebApi::Api()->GetMessages(
      channel_id, kind, latest_id, size,
      [this, channel_id, size, generation = Director::Generation(),
       completion = std::move(completion)](bool ok, const std::string& error, Messages page,
                                           const std::string& reply_latest_id, bool more) {
        // Trimmed before the merge, so that the span cleared in the cache covers just the messages
        // kept. Rows belonging to the dropped part stay until their own page comes.
        KeepNewest(&page, size);
        if (ok && !page.empty() && Director::Generation() == generation) {
          MergeHistoryPage(channel_id, page);
        }
        if (completion) completion(ok, error, std::move(page), reply_latest_id, more);
      });
}

// A page longer than asked keeps the part next to what is shown; the rest
// comes again with the next page, asked for from the oldest one kept.
void ChatManager::KeepNewest(Messages* page, int size) {
  // A negative size means no limit. With a size of 20, a page of 25 is sorted oldest first and
  // loses its first 5, while a page of 20 or fewer keeps the order it came in.
  if (size < 0 || page->size() <= static_cast<size_t>(size)) return;
  std::stable_sort(page->begin(), page->end(),
                   [](const auto& a, const auto& b) { return a->createdAt < b->createdAt; });
  page->erase(page->begin(), page->end() - size);
}

// Both ends are inclusive. The slack admits a message stamped a little ahead of this device's
// clock.
bool ChatManager::IsPlausibleTime(int64_t created_at) {
  return created_at >= kEarliestMessageTime &&
         created_at <= Clock::NowSeconds() + kMessageTimeSlack;
}

// The deletion must come before the save, or it would remove the rows just stored. A cached
// message within the span that the page lacks is gone afterwards.
void ChatManager::MergeHistoryPage(const std::string& channel_id, const Messages& page) const {
  // The page replaces what the cache holds over its span, taken from its
  // oldest to its newest message in any order. A time no clock gives would
  // widen the span over the whole conversation: such messages take no part.
  std::optional<std::pair<int64_t, int64_t>> span;
  for (const auto& message : page) {
    if (!IsPlausibleTime(message->createdAt)) continue;
    // The first plausible message opens the span and later ones widen it: times of 300, 100 and
    // 200 give 300 to 300, then 100 to 300, then no change.
    span = span ? std::make_pair(std::min(span->first, message->createdAt),
                                 std::max(span->second, message->createdAt))
                : std::make_pair(message->createdAt, message->createdAt);
  }
  // Without one plausible time nothing is deleted, yet the page is still saved below. Limiting the
  // deletion to kNormal spares the user's own unsent and failed messages, which a server page
  // cannot bring back.
  if (span) {
    DeleteMessagesFromCache(channel_id, static_cast<long>(span->first),
                            static_cast<long>(span->second), MessageState::kNormal);
  }
  SaveMessagesToCache(page, static_cast<long>(Clock::NowSeconds()));
  for (const auto& message : page) DownloadVoiceMessage(*message, nullptr);
}

void ChatManager::SyncRecentMessagesWithServer(int size, PostCompletion completion) const {
  // Taken before the request and stored as the stamp. A message that arrives while the reply is
  // under way is later than the stamp, so it is not taken for one already synced.
  const long now = static_cast<long>(Clock::NowSeconds());
  WebApi::Api()->GetAllMessages(
      size, 0, now,
      [this, now, generation = Director::Generation(), completion = std::move(completion)](
          bool ok, const std::string& error, Messages messages) {
        // Messages not stored are not synced: the stamp stays and they come again.
        const bool store = ok && !messages.empty() && Director::Generation() == generation;
        if (store && !SaveMessagesToCache(messages, now)) {
          if (completion) completion(false, kNotStoredError);
          return;
        }
        // An empty reply or one for an earlier session stores nothing and leaves the stamp alone,
        // but the caller still hears how the request itself went.
        if (completion) completion(ok, error);
      });
}

// The hits go straight to the completion and are not written to the cache, so a search cannot put
// isolated messages into a conversation.
void ChatManager::SearchMessages(const std::string& keyword, const std::string& channel_id,
                                 int page, int size, SearchCompletion completion) const {
  WebApi::Api()->GetSearchMessages(
      keyword, channel_id, page, size,
      [completion = std::move(completion)](bool ok, const std::string& error, Messages messages,
                                           std::vector<std::string> tokens) {
        if (completion) completion(ok, error, std::move(messages), std::move(tokens));
      });
}

// As with a search, the messages found are passed on without being cached.
void ChatManager::MentionMessages(int page, int size, MentionCompletion completion) const {
  WebApi::Api()->GetMentionMessages(
      page, size,
      [completion = std::move(completion)](bool ok, const std::string& error, Messages messages,
                                           int32_t total) {
        if (completion) completion(ok, error, std::move(messages), total);
      });
}

void ChatManager::GetNumUnreadFromServer(PostCompletion completion) const {
  WebApi::Api()->GetNumUnread(
      [generation = Director::Generation(), completion = std::move(completion)](
          bool ok, const std::string& error, UnreadMessageMap unread) {
        // The client is looked up when the reply arrives, not when the request starts, since it
        // may have come or gone in between. The generation check keeps one session's counts out of
        // another's client.
        const auto client = XmppClient::SharedClient();
        if (ok && client && Director::Generation() == generation) {
          // A count below zero is none, not four billion.
          for (const auto& [channel_id, counts] : unread) {
            client->SetNumUnread(channel_id, static_cast<uint32_t>(std::max(counts.show, 0)),
                                 static_cast<uint32_t>(std::max(counts.unread, 0)), true);
          }
        }
        if (completion) completion(ok, error);
      });
}

// Reads the count held by the client in memory, which GetNumUnreadFromServer sets.
// NumUnreadInChannelFromCache counts stored rows instead, so the two can differ. Without a client
// it is 0.
uint64_t ChatManager::NumUnreadInChannelFromMemCache(const std::string& channel_id) const {
  const auto client = XmppClient::SharedClient();
  return client ? client->NumUnreadInChannelFromMemCache(channel_id) : 0;
}

uint64_t ChatManager::NumUnreadInCurrentTeam() const {
  const auto client = XmppClient::SharedClient();
  return client ? client->CountNumUnread() : 0;
}

// An empty string when there is no client.
std::string ChatManager::FirstChannelHasUnreadMessage() const {
  const auto client = XmppClient::SharedClient();
  return client ? client->FirstChannelHasUnreadMessage() : std::string();
}

// The handler is registered with the client that exists now. Without one the call does nothing and
// nothing is remembered, so it has to be repeated once there is a client.
void ChatManager::AddMessageHandler(MessageHandler* handler) const {
  if (const auto client = XmppClient::SharedClient()) client->AddMessageHandler(handler);
}

void ChatManager::RemoveMessageHandler(MessageHandler* handler) const {
  if (const auto client = XmppClient::SharedClient()) client->RemoveMessageHandler(handler);
}

void ChatManager::AddNumUnreadHandler(NumUnreadHandler* handler) const {
  if (const auto client = XmppClient::SharedClient()) client->AddNumUnreadChangeHandler(handler);
}

void ChatManager::RemoveNumUnreadHandler(NumUnreadHandler* handler) const {
  if (const auto client = XmppClient::SharedClient()) {
    client->RemoveNumUnreadChangeHandler(handler);
  }
}

std::string ChatManager::VoiceMessageBasePath() const { return CurrentVoiceFolder().BasePath(); }

std::string ChatManager::VoiceMessagePathByCurrentTime() const {
  return CurrentVoiceFolder().PathByCurrentTime();
}

std::string ChatManager::VoiceMessageSavePathWithMessage(const Message& message) const {
  return CurrentVoiceFolder().SavePathWithMessage(message);
}

void ChatManager::SendVoiceMessage(const std::string& file_path, const std::string& channel_id,
                                   bool to_channel, VoiceFolder::SendCompletion completion) const {
  CurrentVoiceFolder().Send(file_path, channel_id, to_channel, std::move(completion));
}

void ChatManager::DownloadVoiceMessage(const Message& message,
                                       VoiceFolder::DownloadCompletion completion) const {
  CurrentVoiceFolder().Download(message, std::move(completion));
}

// Built anew for each call, so the path follows the user and team of the moment. A team id of T
// and a uid of U give voiceRoot/T/U/Voice. An identity with both team and user must be present.
VoiceFolder ChatManager::CurrentVoiceFolder() const {
  // The shared pointer must stay in scope, because the plain pointer below relies on it to keep
  // the default director alive. This manager's own director serves when there is no default one.
  const std::shared_ptr<Director> current = Director::SharedDefaultDirector();
  const Director* director = current ? current.get() : this->director();
  // Team and user are read from one identity object, so a change of session between the two reads
  // cannot mix one session's team with another's user.
  const std::shared_ptr<const Director::Identity> identity = director->identity();
  return VoiceFolder(voiceRoot + "/" + identity->team->id() + "/" + identity->me->uid() + "/Voice");
}

// Gives a new table object on each call, so rows opened by one caller are not replaced by
// another's, unlike those of the shared queue and drafts objects. It does not create the table in
// the database; callers check exists() or write through WriteMaking.
std::unique_ptr<sql::Table> ChatManager::ConversationTable(const std::string& channel_id) const {
  return std::make_unique<sql::Table>(MainDatabaseHandler(), ConversationTables::Name(channel_id),
                                      ConversationTables::Fields());
}

std::string ChatManager::TableNameFromMessage(const Message& message) {
  return ConversationTables::Name(message.ChannelID());
}

// The counterpart of MessageFromRecord: a new column has to be added to both. The channel id and
// the client message id have no column of their own. Enums are stored as their wire numbers, so
// reordering an enum's names does not change the meaning of old rows.
sql::Record ChatManager::RecordByMessage(const sql::FieldSet& fields, const Message& message) {
  sql::Record record(fields);
  record.setString(kMessageId, message.messageID);
  record.setString(kMessageFromUid, message.fromID);
  record.setString(kMessageToUid, message.toID);
  record.setString(kMessageSessionId, message.IMID);
  record.setString(kMessageContent, message.text);
  record.setString(kMessageAttachment, message.attachmentJSON);
  record.setInteger(kMessageChannelType, WireNumber(message.toType));
  record.setInteger(kMessageTimestamp, message.createdAt);
  record.setInteger(kMessageType, WireNumber(message.contentType));
  record.setInteger(kMessageSenderType, WireNumber(message.fromType));
  record.setBool(kMessageVisible, message.visible);
  record.setBool(kMessageMarkdown, message.enableMarkdown);
  record.setBool(kMessageRead, message.read);
  record.setString(kMessageUid, message.uid);
  record.setString(kMessageEntityJson, message.entityJSON);
  record.setBool(kMessageStar, message.star);
  record.setString(kMessagePreview, message.preview);
  record.setInteger(kMessageState, WireNumber(message.state));
  return record;
}

// "markdown" is not read back: a cached message keeps the default.
std::unique_ptr<Message> ChatManager::MessageFromRecord(const sql::Record& record) {
  // channelID is not set here because the row does not hold it. Callers that go on to address a
  // channel, such as ReadHeldMessages and FailedCopy, have to fill it in.
  auto message = std::make_unique<Message>();
  message->messageID = ColumnText(record, kMessageId);
  message->fromID = ColumnText(record, kMessageFromUid);
  message->toID = ColumnText(record, kMessageToUid);
  message->text = ColumnText(record, kMessageContent);
  message->attachmentJSON = ColumnText(record, kMessageAttachment);
  message->createdAt = StoredSeconds(record, kMessageTimestamp);
  message->contentType = FromWire<ContentType>(ColumnInteger(record, kMessageType));
  message->fromType = FromWire<FromType>(ColumnInteger(record, kMessageSenderType));
  message->toType = FromWire<ChannelType>(ColumnInteger(record, kMessageChannelType));
  message->visible = ColumnFlag(record, kMessageVisible);
  message->read = ColumnFlag(record, kMessageRead);
  message->uid = ColumnText(record, kMessageUid);
  message->entityJSON = ColumnText(record, kMessageEntityJson);
  message->star = ColumnFlag(record, kMessageStar);
  message->preview = ColumnText(record, kMessagePreview);
  message->IMID = ColumnText(record, kMessageSessionId);
  message->state = FromWire<MessageState>(ColumnInteger(record, kMessageState));
  // A resend of a failed copy must take its row, not add a second one.
  message->clientMessageID = Message::ClientMessageIdOfLocalId(message->messageID);
  return message;
}

// The counterpart of DraftFromRecord; the two must agree on the columns.
sql::Record ChatManager::RecordByRecentMessage(const sql::FieldSet& fields, const Draft& draft) {
  sql::Record record(fields);
  record.setString(kMessageChannelId, draft.channelID);
  record.setString(kMessageContent, draft.text);
  record.setInteger(kMessageTimestamp, draft.createdAt);
  return record;
}

std::unique_ptr<Draft> ChatManager::DraftFromRecord(const sql::Record& record) {
  return std::make_unique<Draft>(ColumnText(record, kMessageChannelId),
                                 ColumnText(record, kMessageContent),
                                 static_cast<long>(ColumnInteger(record, kMessageTimestamp)));
}

// A conversation without a table has nothing to delete, so that counts as success. The condition
// goes into the SQL as text, so values from outside must already be quoted, as Equals is used for.
bool ChatManager::DeleteFromConversation(const char* operation, const std::string& channel_id,
                                         const std::string& condition) const {
  return Guarded(operation, false, [&] {
    const auto lock = ScopedLock();
    const auto table = ConversationTable(channel_id);
    return !table->exists() || table->deleteRecords(condition);
  });
}

// Here a missing table gives false, since there is no row to change. The assignment is everything
// after SET, including the WHERE; without a WHERE it would change each row of the conversation.
bool ChatManager::UpdateConversation(const char* operation, const std::string& channel_id,
                                     const std::string& assignment) const {
  return Guarded(operation, false, [&] {
    const auto lock = ScopedLock();
    const auto table = ConversationTable(channel_id);
    return table->exists() &&
           table->query("UPDATE " + sql::ident(table->name()) + " SET " + assignment);
  });
}

// Turns the rows of the table's last open into messages in the same order. The rows belong to the
// table object, so for a shared one the caller must still hold the lock it opened them under.
ChatManager::Messages ChatManager::MessagesFromRows(const sql::Table& table) {
  Messages messages;
  messages.reserve(table.recordCount());
  for (int i = 0; i < table.recordCount(); ++i) {
    messages.push_back(MessageFromRecord(*table.getRecord(i)));
  }
  return messages;
}

}  // namespace brixo
