#ifndef BRIXO_CORE_ENTITY_ENTITY_MANAGER_H_
#define BRIXO_CORE_ENTITY_ENTITY_MANAGER_H_

#include <memory>

#include "core/director/object_manager.h"
#include "core/sql/table.h"

namespace brixo {

// Files and comments; keeps only the comments the server has not accepted
// yet, in "localComments". Keeps no time stamp.
class EntityManager : public ObjectManager {
 public:
  explicit EntityManager(Director* director);
  ~EntityManager() override;

  // Creates "localComments" when missing; throws sql::Exception when SQLite fails.
  bool InitOrDie();

  // Stores nothing.
  bool UpdateTimestamp(long timestamp) const override;
  long LastTimestamp() const override;

 private:
  std::unique_ptr<sql::Table> local_comments_table_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_ENTITY_ENTITY_MANAGER_H_
