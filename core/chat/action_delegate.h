#ifndef BRIXO_CORE_CHAT_ACTION_DELEGATE_H_
#define BRIXO_CORE_CHAT_ACTION_DELEGATE_H_

#include "core/director/object_manager.h"

namespace brixo {

// Listener of feed actions; for now only its time stamp.
class ActionDelegate : public ObjectManager {
 public:
  explicit ActionDelegate(Director* director);
  ~ActionDelegate() override;

  bool UpdateTimestamp(long timestamp) const override;
  long LastTimestamp() const override;
};

}  // namespace brixo

#endif  // BRIXO_CORE_CHAT_ACTION_DELEGATE_H_
