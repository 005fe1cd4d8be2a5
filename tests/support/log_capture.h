#ifndef BRIXO_TESTS_SUPPORT_LOG_CAPTURE_H_
#define BRIXO_TESTS_SUPPORT_LOG_CAPTURE_H_

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/utils/log.h"

namespace brixo::test {

// Collects the core's log lines while it lives, then restores the old sink.
// The lines live apart from the object, so a thread that still logs after the
// capture ended (a detached engine thread, say) never writes into a dead frame.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::pair<LogLevel, std::string>> lines() const;
  // True when exactly one line was written, at error level, starting with `prefix`.
  bool OneErrorStartingWith(const std::string& prefix) const;

 private:
  struct Lines {
    std::mutex mutex;
    std::vector<std::pair<LogLevel, std::string>> lines;
  };
  std::shared_ptr<Lines> captured_ = std::make_shared<Lines>();
  LogSink previous_;
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_SUPPORT_LOG_CAPTURE_H_
