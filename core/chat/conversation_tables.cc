/*
 * Gives the conversations their SQLite tables, one for each conversation id, all with one column
 * list and found again by a common name prefix. An instance serves one batch of writes and
 * remembers the tables it has looked up, while the static functions need no instance and work on a
 * table or handle they are given. Time conditions come as plain text or with bound values, and
 * both include their two ends.
 */
#include "core/chat/conversation_tables.h"

#include <limits>

#include "core/sql/sql_common.h"

namespace brixo {
namespace {

// Part of the table names on disk: with another prefix, Names would no longer find the tables
// already stored.
const char kConversationTablePrefix[] = "message_";

}  // namespace

// The header declares this array without its size, so the kUseEnd entry marks where the list
// stops; a new column goes above it.
const sql::Field definition_messages[] = {
    sql::Field(kMessageId, sql::kTypeText, sql::kFlagPrimaryKey),
    sql::Field(kMessageFromUid, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(kMessageToUid, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(kMessageSessionId, sql::kTypeText),
    sql::Field(kMessageContent, sql::kTypeText),
    sql::Field(kMessageAttachment, sql::kTypeText),
    sql::Field(kMessageChannelType, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(kMessageTimestamp, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(kMessageType, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(kMessageSenderType, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(kMessageVisible, sql::kTypeBool, sql::kFlagNotNull),
    sql::Field(kMessageMarkdown, sql::kTypeBool, sql::kFlagNotNull),
    sql::Field(kMessageRead, sql::kTypeBool, sql::kFlagNotNull),
    sql::Field(kMessageUid, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(kMessageEntityJson, sql::kTypeText),
    sql::Field(kMessageStar, sql::kTypeBool, sql::kFlagNotNull),
    sql::Field(kMessagePreview, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(kMessageState, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(sql::kUseEnd),
};

sql::Table* ConversationTables::For(const std::string& name) {
  // A name seen for the first time gets a null slot here, and later calls find the table without a
  // schema check. The map owns the table, so the returned pointer lasts as long as this object.
  auto& table = tables_[name];
  if (!table) {
    table = std::make_unique<sql::Table>(handle_, name, Fields());
    CreateIfMissing(table.get());
  }
  return table.get();
}

std::string ConversationTables::Name(const std::string& channel_id) {
  return kConversationTablePrefix + channel_id;
}

std::vector<std::string> ConversationTables::Names(sqlite3* handle) {
  std::vector<std::string> names = sql::Table::names(handle);
  std::erase_if(
      names, [](const std::string& name) { return !name.starts_with(kConversationTablePrefix); });
  return names;
}

const sql::FieldSet& ConversationTables::Fields() {
  static const sql::FieldSet fields(definition_messages);
  return fields;
}

// Pages are read newest first by time; without this index each page would
// scan the whole conversation. The second one holds only unread rows, so
// that marking read and counting unread rows skip the read ones.
bool ConversationTables::Make(sql::Table* table) {
  const std::string on = " ON " + sql::ident(table->name()) + "(" + kMessageTimestamp + ")";
  // The indexes of table message_42 are message_42_time and message_42_unread. The first statement
  // that fails ends the chain.
  return table->query(table->getDefinition()) &&
         table->query("CREATE INDEX IF NOT EXISTS " + sql::ident(table->name() + "_time") + on) &&
         table->query("CREATE INDEX IF NOT EXISTS " + sql::ident(table->name() + "_unread") + on +
                      " WHERE " + kMessageRead + "=0");
}

bool ConversationTables::CreateIfMissing(sql::Table* table) {
  return table->exists() || Make(table);
}

std::string ConversationTables::TimeSpan(long lower, long upper) {
  // TimeSpan(10, 20) gives "timestamp<=20 AND timestamp>=10".
  return std::string(kMessageTimestamp) + "<=" + std::to_string(upper) + " AND " +
         kMessageTimestamp + ">=" + std::to_string(lower);
}

sql::BoundStatement ConversationTables::WithinTimes(long lower, long upper) {
  // With the smallest long as `lower` and 50 as `upper`, only "timestamp<=" with 50 bound is left,
  // and no AND is added.
  const bool bounded_above = upper < std::numeric_limits<long>::max();
  const bool bounded_below = lower > std::numeric_limits<long>::min();
  sql::BoundStatement within;
  if (bounded_above) within.append(std::string(kMessageTimestamp) + "<=").appendInteger(upper);
  if (bounded_above && bounded_below) within.append(" AND ");
  if (bounded_below) within.append(std::string(kMessageTimestamp) + ">=").appendInteger(lower);
  // The constant 1 is true in SQL, so the caller still has a valid condition when neither end
  // limits anything.
  if (!bounded_above && !bounded_below) within.append("1");
  return within;
}

}  // namespace brixo
