#ifndef BRIXO_CORE_UTILS_MAIN_QUEUE_H_
#define BRIXO_CORE_UTILS_MAIN_QUEUE_H_

#include <chrono>
#include <functional>
#include <memory>

namespace brixo {

// The one queue on which every completion, listener call and time-out of the
// core runs. Tasks run one at a time, on one thread, in posting order. The
// app installs an executor over its GUI loop; tests and plain programs pump
// the built-in loop.
class MainQueue {
 public:
  using Task = std::function<void()>;

  class Executor {
   public:
    virtual ~Executor() = default;
    virtual void Post(Task task) = 0;
    virtual void PostAfter(std::chrono::milliseconds delay, Task task) = 0;
    virtual bool IsMainThread() const = 0;
  };

  static void Post(Task task);
  static void PostAfter(std::chrono::milliseconds delay, Task task);
  static bool IsMainThread();

  // Replaces the executor; null returns to the built-in loop.
  static void Install(std::shared_ptr<Executor> executor);

  // The built-in loop. The thread that pumps it is the main thread.
  static void Run();
  static void Quit();
  static bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  static void RunUntilIdle();
};

}  // namespace brixo

#endif  // BRIXO_CORE_UTILS_MAIN_QUEUE_H_
