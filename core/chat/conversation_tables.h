#ifndef BRIXO_CORE_CHAT_CONVERSATION_TABLES_H_
#define BRIXO_CORE_CHAT_CONVERSATION_TABLES_H_

#include <sqlite3.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/sql/bound_statement.h"
#include "core/sql/field.h"
#include "core/sql/sql_exception.h"
#include "core/sql/table.h"

namespace brixo {

// Columns of the conversation tables, the outgoing queue and the drafts.
inline constexpr char kMessageId[] = "messageId";
inline constexpr char kMessageFromUid[] = "fromId";
inline constexpr char kMessageToUid[] = "toId";
inline constexpr char kMessageSessionId[] = "sessionId";
inline constexpr char kMessageContent[] = "content";
inline constexpr char kMessageAttachment[] = "attachment";
inline constexpr char kMessageChannelType[] = "channelType";
inline constexpr char kMessageTimestamp[] = "timestamp";
inline constexpr char kMessageType[] = "type";
inline constexpr char kMessageSenderType[] = "senderType";
inline constexpr char kMessageVisible[] = "visible";
inline constexpr char kMessageMarkdown[] = "markdown";
inline constexpr char kMessageRead[] = "read";
inline constexpr char kMessageUid[] = "uid";
inline constexpr char kMessageEntityJson[] = "entityJson";
inline constexpr char kMessageStar[] = "isStarred";
inline constexpr char kMessagePreview[] = "preview";
inline constexpr char kMessageState[] = "state";
inline constexpr char kMessageChannelId[] = "channelId";

// Columns of every conversation's table, "message_" + conversation id, and
// of the outgoing queue.
extern const sql::Field definition_messages[];

// The tables of the conversations, one per conversation and all of one
// layout, and the ones one batch writes to, each checked and created once.
class ConversationTables {
 public:
  explicit ConversationTables(sqlite3* handle) : handle_(handle) {}

  // The table of that name, made when missing.
  sql::Table* For(const std::string& name);

  // Conversation ids come from the server and from senders: the name is
  // always quoted where it enters a statement (sql::ident), never trusted
  // to be plain.
  static std::string Name(const std::string& channel_id);
  // The names of the conversation tables the database holds.
  static std::vector<std::string> Names(sqlite3* handle);
  // Described once: every conversation table shares these columns.
  static const sql::FieldSet& Fields();
  // Creates the table and its indexes.
  static bool Make(sql::Table* table);
  static bool CreateIfMissing(sql::Table* table);

  // Runs `write` on a conversation table; only when it failed for want of
  // the table is the table made and `write` run again. A message to a
  // conversation that has its table, nearly every one, costs no schema read.
  template <typename Write>
  static bool WriteMaking(sql::Table* table, const Write& write) {
    try {
      return write();
    } catch (const sql::Exception&) {
      if (table->exists()) throw;
    }
    return Make(table) && write();
  }

  // lower <= time <= upper, as text.
  static std::string TimeSpan(long lower, long upper);
  // The same, bound, so the pages of a conversation share one prepared
  // statement. An end of the 64-bit range bounds nothing: a time stored
  // past it as a real number (by another writer) is still within.
  static sql::BoundStatement WithinTimes(long lower, long upper);

 private:
  sqlite3* handle_;
  std::map<std::string, std::unique_ptr<sql::Table>> tables_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_CHAT_CONVERSATION_TABLES_H_
