#ifndef BRIXO_CORE_UTILS_FAIR_MUTEX_H_
#define BRIXO_CORE_UTILS_FAIR_MUTEX_H_

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace brixo {

// A mutex taken in the order it was asked for. A plain mutex lets a thread
// that unlocks and locks again in a loop (the receive thread saving a burst
// message by message) keep it while another thread (the GUI thread) waits
// for the whole burst.
class FairMutex {
 public:
  FairMutex() = default;
  FairMutex(const FairMutex&) = delete;
  FairMutex& operator=(const FairMutex&) = delete;

  void lock();
  void unlock();
  bool try_lock();
  // Threads that asked and wait for their turn.
  int waiting();

 private:
  std::mutex mutex_;
  std::condition_variable turn_;
  uint64_t next_ = 0;
  uint64_t serving_ = 0;
};

}  // namespace brixo

#endif  // BRIXO_CORE_UTILS_FAIR_MUTEX_H_
