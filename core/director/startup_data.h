#ifndef BRIXO_CORE_DIRECTOR_STARTUP_DATA_H_
#define BRIXO_CORE_DIRECTOR_STARTUP_DATA_H_

#include "core/api/web_api.h"

namespace brixo {

class Director;

// Stores the data a session starts with: one transaction per table family,
// each stamped with the data's time.
class StartupData {
 public:
  static void Store(const Director& director, const WebApi::MiscInitData& init);
};

}  // namespace brixo

#endif  // BRIXO_CORE_DIRECTOR_STARTUP_DATA_H_
