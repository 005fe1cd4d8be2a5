/*
 * Implements the developer log, the text lookup and the stop path. The lookup and the stop handler
 * sit in two slots under one mutex; each is copied under the lock and called after its release, so
 * a callback may install another without deadlock.
 */
#include "cocoa/BXCTypes.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/utils/log.h"

namespace {

std::mutex g_slots_mutex;

// Built on first use, so it is ready even for a call from another file's static initialization.
// Callers hold g_slots_mutex.
BXCLocalizedStringLookup& LookupSlot() {
  static BXCLocalizedStringLookup lookup;
  return lookup;
}

BXCStopHandler& StopSlot() {
  static BXCStopHandler handler;
  return handler;
}

}  // namespace

void BXCLogLine(const char* function, int line, const char* format, ...) {
  // Formatting costs a message burst dearly; skip it when nobody listens.
  if (!brixo::LogEnabled()) return;
  va_list args;
  va_start(args, format);
  va_list measure;
  // The measuring pass consumes its argument list, so it works on a copy and leaves args for the
  // writing pass.
  va_copy(measure, args);
  const int size = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  std::string text(size > 0 ? size : 0, '\0');
  if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  brixo::log("%s [Line %d] %s", function, line, text.c_str());
}

std::string BXCLocalizedString(const std::string& key) {
  BXCLocalizedStringLookup lookup;
  {
    std::lock_guard lock(g_slots_mutex);
    lookup = LookupSlot();
  }
  return lookup ? lookup(key) : key;
}

std::string BXCFormatLocalizedString(const std::string& key, const std::vector<std::string>& args) {
  const std::string text = BXCLocalizedString(key);
  std::string formatted;
  for (size_t i = 0; i < text.size(); ++i) {
    // One digit is read: "%12" gives the first argument and then "2". A final "%" gives 0, and a
    // character below '0' wraps to a huge number, so both are copied as text.
    const size_t number = i + 1 < text.size() ? static_cast<size_t>(text[i + 1] - '0') : 0;
    if (text[i] == '%' && number >= 1 && number <= args.size()) {
      // Replaced in one pass: an argument holding "%2" stays as it is.
      formatted += args[number - 1];
      ++i;
    } else {
      formatted += text[i];
    }
  }
  return formatted;
}

BXCLocalizedStringLookup BXCSetLocalizedStringLookup(BXCLocalizedStringLookup lookup) {
  std::lock_guard lock(g_slots_mutex);
  return std::exchange(LookupSlot(), std::move(lookup));
}

BXCStopHandler BXCSetStopHandler(BXCStopHandler handler) {
  std::lock_guard lock(g_slots_mutex);
  return std::exchange(StopSlot(), std::move(handler));
}

void BXCStop(const brixo::CheckFailure& failure) {
  // Reported first, so the report is out even when the handler throws.
  brixo::ReportCheckFailure(failure);
  BXCStopHandler handler;
  {
    std::lock_guard lock(g_slots_mutex);
    handler = StopSlot();
  }
  if (handler) handler(failure);
  std::abort();
}
