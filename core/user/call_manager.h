#ifndef BRIXO_CORE_USER_CALL_MANAGER_H_
#define BRIXO_CORE_USER_CALL_MANAGER_H_

#include <memory>

#include "core/director/object_manager.h"
#include "core/sql/table.h"

namespace brixo {

// Telephone calls: records in "calls", their sessions in "callingSessions"
// and the talk-time bill in "bill". Keeps no time stamp.
class CallManager : public ObjectManager {
 public:
  explicit CallManager(Director* director);
  ~CallManager() override;

  // Creates the missing tables; throws sql::Exception when SQLite fails.
  bool InitOrDie();

  // Stores nothing.
  bool UpdateTimestamp(long timestamp) const override;
  long LastTimestamp() const override;

 private:
  std::unique_ptr<sql::Table> calls_table_;
  std::unique_ptr<sql::Table> sessions_table_;
  std::unique_ptr<sql::Table> bill_table_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_USER_CALL_MANAGER_H_
