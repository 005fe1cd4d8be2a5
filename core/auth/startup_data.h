#ifndef BRIXO_CORE_AUTH_STARTUP_DATA_H_
#define BRIXO_CORE_AUTH_STARTUP_DATA_H_

#include "core/api/web_api.h"

namespace brixo {

class Director;

// Stores the data a signed-in session starts with in its caches: one
// transaction per table family, each stamped with the data's time.
class StartupData {
 public:
  static void Store(const Director& director, const WebApi::MiscInitData& init);
};

}  // namespace brixo

#endif  // BRIXO_CORE_AUTH_STARTUP_DATA_H_
