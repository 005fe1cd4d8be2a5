#ifndef BRIXO_CORE_AUTH_STARTUP_DATA_H_
#define BRIXO_CORE_AUTH_STARTUP_DATA_H_

#include <functional>
#include <memory>
#include <optional>

#include "core/api/web_api.h"
#include "core/sql/local_database.h"

namespace brixo {

class Director;

// Stores the data a signed-in session starts with in its caches: one
// transaction per table family, each stamped with the data's time.
class StartupData {
 public:
  // `failure` says why the folder did not take the data: the caches then
  // hold part of it, which is not to be shown as the team.
  using StoredBlock = std::function<void(std::shared_ptr<WebApi::Models<Message>> messages,
                                         std::optional<LocalFileFailure> failure)>;

  static void Store(const Director& director, const WebApi::MiscInitData& init);
  // Store off the main queue (a team of thousands must not hold it); `stored`
  // then runs on the main queue with the data's messages and, when a write
  // failed, why: that failure is told there, not apart.
  static void StoreInBackground(std::shared_ptr<Director> director, WebApi::MiscInitData init,
                                StoredBlock stored);
};

}  // namespace brixo

#endif  // BRIXO_CORE_AUTH_STARTUP_DATA_H_
