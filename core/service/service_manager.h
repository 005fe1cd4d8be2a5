#ifndef BRIXO_CORE_SERVICE_SERVICE_MANAGER_H_
#define BRIXO_CORE_SERVICE_SERVICE_MANAGER_H_

#include <memory>

#include "core/director/object_manager.h"
#include "core/sql/table.h"

namespace brixo {

// The team's integration services, in "services".
class ServiceManager : public ObjectManager {
 public:
  explicit ServiceManager(Director* director);
  ~ServiceManager() override;

  // The current director's service manager.
  static ServiceManager* DefaultManager();

  // Creates "services" when missing; throws sql::Exception when SQLite fails.
  bool InitOrDie();

  bool UpdateTimestamp(long timestamp) const override;
  long LastTimestamp() const override;

 private:
  std::unique_ptr<sql::Table> services_table_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_SERVICE_SERVICE_MANAGER_H_
