#ifndef BRIXO_CORE_UTILS_FIRST_USE_H_
#define BRIXO_CORE_UTILS_FIRST_USE_H_

#include <atomic>
#include <memory>
#include <mutex>

namespace brixo {

// A process-wide object made on first use: whichever thread asks first makes
// it, and every thread gets that same one. Keep it in a function-local static.
template <typename T>
class FirstUse {
 public:
  T* Get() {
    if (T* made = made_.load(std::memory_order_acquire)) return made;
    std::lock_guard lock(mutex_);
    if (!owned_) {
      owned_ = std::make_unique<T>();
      made_.store(owned_.get(), std::memory_order_release);
    }
    return owned_.get();
  }

  // Deletes the object; the next Get makes a new one. Only while no other
  // thread uses it.
  void Reset() {
    std::lock_guard lock(mutex_);
    made_.store(nullptr, std::memory_order_release);
    owned_.reset();
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<T> owned_;
  std::atomic<T*> made_{nullptr};
};

}  // namespace brixo

#endif  // BRIXO_CORE_UTILS_FIRST_USE_H_
