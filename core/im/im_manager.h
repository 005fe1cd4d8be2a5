#ifndef BRIXO_CORE_IM_IM_MANAGER_H_
#define BRIXO_CORE_IM_IM_MANAGER_H_

#include <memory>

#include "core/director/object_manager.h"
#include "core/sql/table.h"

namespace brixo {

// The signed-in user's direct-message sessions, in "sessions".
class IMManager : public ObjectManager {
 public:
  explicit IMManager(Director* director);
  ~IMManager() override;

  // The current director's direct-message manager.
  static IMManager* DefaultManager();

  // Creates "sessions" when missing; throws sql::Exception when SQLite fails.
  bool InitOrDie();

  bool UpdateTimestamp(long timestamp) const override;
  long LastTimestamp() const override;

 private:
  std::unique_ptr<sql::Table> sessions_table_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_IM_IM_MANAGER_H_
