/*
 * Keeps the list of sends that still wait for a connection in a small table of its own. A send is
 * filed when it is stored and taken out once written, so the rows found after a restart are the
 * ones that can still go out.
 */
#include "core/chat/held_sends.h"

#include "core/sql/bound_statement.h"
#include "core/sql/field.h"
#include "core/sql/record.h"
#include "core/sql/sql_common.h"

namespace brixo {
namespace {

const char kHeldSendsTable[] = "HeldSends";
const char kHeldLocalId[] = "messageId";
const char kHeldChannelId[] = "channelId";

const sql::Field definition_held_sends[] = {
    sql::Field(kHeldLocalId, sql::kTypeText, sql::kFlagPrimaryKey),
    sql::Field(kHeldChannelId, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(sql::kUseEnd),
};

}  // namespace

HeldSends::HeldSends(sqlite3* handle) : table_(handle, kHeldSendsTable, definition_held_sends) {}

bool HeldSends::CreateIfMissing() { return table_.exists() || table_.create(); }

bool HeldSends::Add(const std::string& local_id, const std::string& channel_id) {
  sql::Record record(table_.fields());
  record.setString(kHeldLocalId, local_id);
  record.setString(kHeldChannelId, channel_id);
  // The local id is the primary key, so adding an id again replaces its row.
  return table_.addOrReplaceRecord(&record);
}

// Stops at the first delete that fails; the ids before it are gone unless the caller's transaction
// takes them back. An empty list succeeds.
bool HeldSends::Remove(const std::vector<std::string>& local_ids) {
  for (const std::string& local_id : local_ids) {
    sql::BoundStatement condition;
    condition.append(std::string(kHeldLocalId) + "=").appendText(local_id);
    if (!table_.deleteWhere(condition)) return false;
  }
  return true;
}

// The rowid grows with each insert: the order they were given in.
std::vector<std::pair<std::string, std::string>> HeldSends::InOrder() {
  std::vector<std::pair<std::string, std::string>> held;
  // A read that fails looks the same to the caller as a table without held sends.
  if (!table_.open("", "rowid", true)) return held;
  for (int i = 0; i < table_.recordCount(); ++i) {
    const sql::Record* row = table_.getRecord(i);
    held.emplace_back(row->getValue(kHeldLocalId)->asString(),
                      row->getValue(kHeldChannelId)->asString());
  }
  return held;
}

std::string HeldSends::NotHeld() {
  // The outer messageId belongs to the table being queried, the inner one to HeldSends, since SQL
  // looks up a bare name in the nearest query first.
  return std::string(kHeldLocalId) + " NOT IN (SELECT " + kHeldLocalId + " FROM " +
         sql::ident(kHeldSendsTable) + ")";
}

}  // namespace brixo
