#ifndef BRIXO_CORE_CHAT_STAR_MANAGER_H_
#define BRIXO_CORE_CHAT_STAR_MANAGER_H_

#include "core/director/object_manager.h"

namespace brixo {

// The front of the user's starred items; keeps no table of its own.
class StarManager : public ObjectManager {
 public:
  explicit StarManager(Director* director);
  ~StarManager() override;

  // Always true: there is nothing to create.
  bool InitOrDie();

  bool UpdateTimestamp(long timestamp) const override;
  long LastTimestamp() const override;
};

}  // namespace brixo

#endif  // BRIXO_CORE_CHAT_STAR_MANAGER_H_
