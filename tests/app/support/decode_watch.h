#ifndef BRIXO_TESTS_APP_SUPPORT_DECODE_WATCH_H_
#define BRIXO_TESTS_APP_SUPPORT_DECODE_WATCH_H_

#include <QImage>
#include <QSize>
#include <mutex>
#include <vector>

namespace brixo::test {

// Every picture decoded while it lives: its size, whether the GUI thread
// decoded it and at what priority.
class DecodeWatch {
 public:
  DecodeWatch();
  ~DecodeWatch();
  DecodeWatch(const DecodeWatch&) = delete;
  DecodeWatch& operator=(const DecodeWatch&) = delete;

  std::vector<QSize> sizes() const;
  int count() const { return static_cast<int>(sizes().size()); }
  int onMainThread() const;
  // Decodes on a thread of the GUI thread's priority or above.
  int atGuiPriority() const;

 private:
  mutable std::mutex mutex_;
  std::vector<QSize> sizes_;
  int onMainThread_ = 0;
  int atGuiPriority_ = 0;
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_DECODE_WATCH_H_
