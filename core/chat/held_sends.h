#ifndef BRIXO_CORE_CHAT_HELD_SENDS_H_
#define BRIXO_CORE_CHAT_HELD_SENDS_H_

#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

#include "core/sql/table.h"

namespace brixo {

// The table "HeldSends": the local ids of the stored sends whose stanza no
// connection has had yet, in the order they were given. A row goes as its
// stanza is written. So a sending row of a conversation that is not here was
// written, or stored by a version that did not tell the two apart: once its
// process has ended it can only fail, as it may have arrived; one that is
// here is sent by the next session. The caller holds the database lock.
class HeldSends {
 public:
  explicit HeldSends(sqlite3* handle);

  bool CreateIfMissing();
  bool Add(const std::string& local_id, const std::string& channel_id);
  bool Remove(const std::vector<std::string>& local_ids);
  // (local id, conversation id), oldest first.
  std::vector<std::pair<std::string, std::string>> InOrder();
  // An SQL condition on a table's "messageId": the row is not held.
  static std::string NotHeld();

 private:
  sql::Table table_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_CHAT_HELD_SENDS_H_
