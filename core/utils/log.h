#ifndef BRIXO_CORE_UTILS_LOG_H_
#define BRIXO_CORE_UTILS_LOG_H_

#include <functional>
#include <string>

namespace brixo {

enum class LogLevel { kInfo, kWarning, kError };

using LogSink = std::function<void(LogLevel, const std::string&)>;

// The core's diagnostics. Silent unless BRIXO_CORE_LOG=1 (then stderr) or a
// sink is set. Outside text goes in as an argument, never as the format.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void log_warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void log_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Whether lines go anywhere (BRIXO_CORE_LOG=1 or a sink), so that costly
// diagnostics can be left out.
bool LogEnabled();

// Receives every line instead of stderr; an empty sink restores the default.
// Returns the previous sink.
LogSink SetLogSink(LogSink sink);

}  // namespace brixo

#endif  // BRIXO_CORE_UTILS_LOG_H_
