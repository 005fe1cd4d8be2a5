#ifndef BRIXO_CORE_CHAT_CHAT_MANAGER_H_
#define BRIXO_CORE_CHAT_CHAT_MANAGER_H_

#include <memory>
#include <string>

#include "core/director/object_manager.h"
#include "core/sql/field.h"
#include "core/sql/table.h"

namespace brixo {

// Columns of every conversation's table, "message_" + conversation id, and
// of the outgoing queue.
extern const sql::Field definition_messages[];

// The messaging manager: conversation tables, the outgoing queue
// "LocalMessageQueue" and the drafts in "Drafts".
class ChatManager : public ObjectManager {
 public:
  explicit ChatManager(Director* director);
  ~ChatManager() override;

  // The current director's chat manager.
  static ChatManager* DefaultManager();

  // Creates the queue and drafts tables when missing; throws sql::Exception
  // when SQLite fails.
  bool InitOrDie();

  bool UpdateTimestamp(long timestamp) const override;
  long LastTimestamp() const override;

  // Voice files lie under voiceRoot/<team id>/<user id>/Voice.
  std::string voiceRoot;

 private:
  std::unique_ptr<sql::Table> drafts_table_;
  std::unique_ptr<sql::Table> local_queue_table_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_CHAT_CHAT_MANAGER_H_
