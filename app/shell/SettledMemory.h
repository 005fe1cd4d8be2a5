#ifndef BRIXO_APP_SHELL_SETTLED_MEMORY_H_
#define BRIXO_APP_SHELL_SETTLED_MEMORY_H_

#include <functional>

class QObject;

// Start-up (sign-in, the lists' replies, the caches read, the pictures
// decoded) leaves megabytes of the heap freed but still resident. Once the
// session has settled, they go back to the system, once, off the GUI thread.
class SettledMemory {
 public:
  using Release = std::function<void()>;

  // Hands the heap's freed pages back to the system.
  static void trimHeap();

  // Runs `release` on a worker once no request is left and the answers were
  // handled (those that send again are waited for too), while `context`
  // lives.
  static void releaseOnceSettled(QObject* context, Release release);
};

#endif  // BRIXO_APP_SHELL_SETTLED_MEMORY_H_
