/*
 * Swaps TZ for the object's lifetime, calling tzset() after each change so that the C library
 * rereads it; a TZ that was unset becomes unset again.
 */
#include "tests/app/support/local_time_zone.h"

#include <stdlib.h>
#include <time.h>

namespace brixo::test {

LocalTimeZone::LocalTimeZone(const char* rule) {
  if (const char* previous = getenv("TZ")) previous_ = previous;
  setenv("TZ", rule, 1);
  tzset();
}

LocalTimeZone::~LocalTimeZone() {
  if (previous_) {
    setenv("TZ", previous_->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace brixo::test
