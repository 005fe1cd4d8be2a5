#ifndef BRIXO_CORE_USER_USER_MANAGER_H_
#define BRIXO_CORE_USER_USER_MANAGER_H_

#include <memory>

#include "core/director/object_manager.h"
#include "core/sql/table.h"

namespace brixo {

// The team's people: members in "contacts", the own notification
// preferences in "userPreferences" and robot menus in "menus".
class UserManager : public ObjectManager {
 public:
  explicit UserManager(Director* director);
  ~UserManager() override;

  // The current director's user manager.
  static UserManager* DefaultManager();

  // Creates the missing tables; throws sql::Exception when SQLite fails.
  bool InitOrDie();

  bool UpdateTimestamp(long timestamp) const override;
  long LastTimestamp() const override;

 private:
  std::unique_ptr<sql::Table> contacts_table_;
  std::unique_ptr<sql::Table> preferences_table_;
  std::unique_ptr<sql::Table> menus_table_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_USER_USER_MANAGER_H_
