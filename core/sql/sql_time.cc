/*
 * Keeps a moment as whole seconds and turns it into local-time text. The larger steps are
 * converted to seconds and go through addValue, while the fixed text forms go through format.
 */
#include "core/sql/sql_time.h"

#include <time.h>

#include "core/sql/c_locale.h"
#include "core/utils/clock.h"

namespace sql {

time::time() : value_(brixo::Clock::NowSeconds()) {}

time::time(int64_t seconds) : value_(seconds) {}

void time::now() { value_ = brixo::Clock::NowSeconds(); }

// Positive when this time is the later one.
double time::diff(const time& other) const { return static_cast<double>(value_ - other.value_); }

std::string time::format(const char* pattern) const {
  const time_t seconds = static_cast<time_t>(value_);
  struct tm local {};
  if (localtime_r(&seconds, &local) == nullptr) return {};
  char buffer[128];
  // strftime_l returns 0 when text and terminator do not fit, which makes the string empty.
  const size_t length = strftime_l(buffer, sizeof buffer, pattern, &local, CLocale());
  return std::string(buffer, length);
}

std::string time::asString() const { return format("%d-%m-%Y %H:%M, %a"); }

std::string time::asTimeString() const { return format("%H:%M"); }

std::string time::asDateString() const { return format("%d-%m-%Y"); }

void time::addValue(int64_t seconds) { value_ += seconds; }

void time::addMinutes(int64_t minutes) { addValue(minutes * 60); }

void time::addHours(int64_t hours) { addValue(hours * 3600); }

// A day is a fixed 86400 seconds, so the local hour can shift across a daylight-saving change.
void time::addDays(int64_t days) { addValue(days * 86400); }

}  // namespace sql
