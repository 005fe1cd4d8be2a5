#ifndef BRIXO_CORE_AUTH_STARTUP_DATA_H_
#define BRIXO_CORE_AUTH_STARTUP_DATA_H_

#include <functional>
#include <memory>

#include "core/api/web_api.h"

namespace brixo {

class Director;

// Stores the data a signed-in session starts with in its caches: one
// transaction per table family, each stamped with the data's time.
class StartupData {
 public:
  using StoredBlock = std::function<void(std::shared_ptr<WebApi::Models<Message>> messages)>;

  static void Store(const Director& director, const WebApi::MiscInitData& init);
  // Store off the main queue (a team of thousands must not hold it); `stored`
  // then runs on the main queue with the data's messages.
  static void StoreInBackground(std::shared_ptr<Director> director, WebApi::MiscInitData init,
                                StoredBlock stored);
};

}  // namespace brixo

#endif  // BRIXO_CORE_AUTH_STARTUP_DATA_H_
