#include "support/log_capture.h"

namespace brixo::test {

LogCapture::LogCapture() {
  previous_ = SetLogSink([this](LogLevel level, const std::string& line) {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(level, line);
  });
}

LogCapture::~LogCapture() { SetLogSink(previous_); }

std::vector<std::pair<LogLevel, std::string>> LogCapture::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

bool LogCapture::OneErrorStartingWith(const std::string& prefix) const {
  const auto captured = lines();
  return captured.size() == 1 && captured[0].first == LogLevel::kError &&
         captured[0].second.rfind(prefix, 0) == 0;
}

}  // namespace brixo::test
