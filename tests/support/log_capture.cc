/*
 * Swaps in a log sink that appends each line, under a mutex, to shared storage, and puts the
 * previous sink back on destruction.
 */
#include "support/log_capture.h"

namespace brixo::test {

LogCapture::LogCapture() {
  previous_ = SetLogSink([captured = captured_](LogLevel level, const std::string& line) {
    std::lock_guard lock(captured->mutex);
    captured->lines.emplace_back(level, line);
  });
}

LogCapture::~LogCapture() { SetLogSink(previous_); }

std::vector<std::pair<LogLevel, std::string>> LogCapture::lines() const {
  std::lock_guard lock(captured_->mutex);
  return captured_->lines;
}

bool LogCapture::OneErrorStartingWith(const std::string& prefix) const {
  // Works on one locked copy, so the count and the line it checks belong together.
  const auto captured = lines();
  return captured.size() == 1 && captured[0].first == LogLevel::kError &&
         captured[0].second.rfind(prefix, 0) == 0;
}

}  // namespace brixo::test
