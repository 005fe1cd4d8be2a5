#ifndef BRIXO_TESTS_SUPPORT_LIST_READ_GATE_H_
#define BRIXO_TESTS_SUPPORT_LIST_READ_GATE_H_

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace brixo::test {

// Holds the answers of the conversation list's reader back on its reading
// thread, after the cache was read, until released or until `limit` runs
// out: a broken test cannot hang on it. Goes away with the gate.
class ListReadGate {
 public:
  explicit ListReadGate(std::chrono::milliseconds limit);
  ~ListReadGate();
  ListReadGate(const ListReadGate&) = delete;
  ListReadGate& operator=(const ListReadGate&) = delete;

  // Waits up to the limit for `count` reads to reach the gate.
  bool WaitForHeld(int count);
  void Release();

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    int held = 0;
    bool released = false;
  };
  std::chrono::milliseconds limit_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_SUPPORT_LIST_READ_GATE_H_
