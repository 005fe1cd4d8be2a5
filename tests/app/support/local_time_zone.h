#ifndef BRIXO_TESTS_APP_SUPPORT_LOCAL_TIME_ZONE_H_
#define BRIXO_TESTS_APP_SUPPORT_LOCAL_TIME_ZONE_H_

#include <optional>
#include <string>

namespace brixo::test {

// Makes `rule` (TZ's POSIX form, which needs no zone database) the local
// time zone while it lives, and puts the one before back.
class LocalTimeZone {
 public:
  explicit LocalTimeZone(const char* rule);
  ~LocalTimeZone();
  LocalTimeZone(const LocalTimeZone&) = delete;
  LocalTimeZone& operator=(const LocalTimeZone&) = delete;

 private:
  std::optional<std::string> previous_;
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_LOCAL_TIME_ZONE_H_
