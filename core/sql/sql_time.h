#ifndef BRIXO_CORE_SQL_SQL_TIME_H_
#define BRIXO_CORE_SQL_SQL_TIME_H_

#include <cstdint>
#include <string>

namespace sql {

// Seconds since 1970 (UTC), shown in local time.
class time {
 public:
  // The current time of the core's clock.
  time();
  explicit time(int64_t seconds);

  void now();
  double diff(const time& other) const;
  int64_t asInteger() const { return value_; }
  int64_t get() const { return value_; }

  // strftime in the "C" locale; empty when the result needs more than 128 bytes.
  std::string format(const char* pattern) const;
  std::string asString() const;
  std::string asTimeString() const;
  std::string asDateString() const;

  void addValue(int64_t seconds);
  void addMinutes(int64_t minutes);
  void addHours(int64_t hours);
  void addDays(int64_t days);

  bool operator==(const time& other) const { return value_ == other.value_; }

 private:
  int64_t value_;
};

}  // namespace sql

#endif  // BRIXO_CORE_SQL_SQL_TIME_H_
