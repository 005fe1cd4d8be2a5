/*
 * Routes a failed check to one process-wide handler, or to a line on stderr when none is set;
 * reporting and replacing share one mutex.
 */
#include "core/utils/check.h"

#include <cstdio>
#include <mutex>

namespace brixo {
namespace {

std::mutex g_handler_mutex;

CheckHandler& Handler() {
  static CheckHandler handler;
  return handler;
}

void WriteToStderr(const CheckFailure& failure) {
  std::fprintf(stderr, "Check failed in %s (%s:%d): %s\n", failure.function.c_str(),
               failure.file.c_str(), failure.line, failure.expression.c_str());
}

}  // namespace

void ReportCheckFailure(const CheckFailure& failure) {
  CheckHandler handler;
  {
    // Copied under the lock but called after it, so a handler may itself call SetCheckHandler
    // without a deadlock.
    std::lock_guard lock(g_handler_mutex);
    handler = Handler();
  }
  if (handler) {
    handler(failure);
  } else {
    WriteToStderr(failure);
  }
}

CheckHandler SetCheckHandler(CheckHandler handler) {
  std::lock_guard lock(g_handler_mutex);
  CheckHandler previous = std::move(Handler());
  Handler() = std::move(handler);
  return previous;
}

}  // namespace brixo
