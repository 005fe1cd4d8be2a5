/*
 * Formats printf-style messages and passes each to the installed sink, or to stderr when there is
 * no sink and the environment enables it. The public log functions differ only in level and meet
 * in Emit. The sink is shared between threads under g_sink_mutex.
 */
#include "core/utils/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace brixo {
namespace {

std::mutex g_sink_mutex;

LogSink& Sink() {
  static LogSink sink;
  return sink;
}

bool StderrEnabled() {
  // Read once, at first use; later changes to the variable have no effect.
  static const bool enabled = [] {
    const char* value = std::getenv("BRIXO_CORE_LOG");
    return value != nullptr && std::strcmp(value, "1") == 0;
  }();
  return enabled;
}

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::kInfo:
      return "info";
    case LogLevel::kWarning:
      return "warning";
    case LogLevel::kError:
      return "error";
  }
  return "";
}

std::string Format(const char* format, va_list args) {
  va_list copy;
  // vsnprintf uses up its argument list, so the measuring pass works on a copy and the writing
  // pass on the original.
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length <= 0) return {};
  // One extra byte for the terminator, which the resize drops again.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<size_t>(length));
  return text;
}

void Emit(LogLevel level, const char* format, va_list args) {
  LogSink sink;
  {
    std::lock_guard lock(g_sink_mutex);
    // The sink is copied and called after the lock is released, so it may itself log or call
    // SetLogSink without deadlock.
    sink = Sink();
  }
  if (!sink && !StderrEnabled()) return;
  const std::string text = Format(format, args);
  if (sink) {
    sink(level, text);
  } else {
    std::fprintf(stderr, "brixo %s: %s\n", LevelName(level), text.c_str());
  }
}

}  // namespace

void log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Emit(LogLevel::kInfo, format, args);
  va_end(args);
}

void log_warning(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Emit(LogLevel::kWarning, format, args);
  va_end(args);
}

void log_error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Emit(LogLevel::kError, format, args);
  va_end(args);
}

bool LogEnabled() {
  std::lock_guard lock(g_sink_mutex);
  return Sink() || StderrEnabled();
}

LogSink SetLogSink(LogSink sink) {
  std::lock_guard lock(g_sink_mutex);
  LogSink previous = std::move(Sink());
  Sink() = std::move(sink);
  return previous;
}

}  // namespace brixo
