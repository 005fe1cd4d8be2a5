#ifndef BRIXO_APP_SHELL_REACHABILITY_MONITOR_H_
#define BRIXO_APP_SHELL_REACHABILITY_MONITOR_H_

#include <functional>
#include <utility>

// Watches general internet reachability and reports changes, never the
// state found at start.
class ReachabilityMonitor {
 public:
  using Block = std::function<void()>;

  virtual ~ReachabilityMonitor() = default;

  void setReachableBlock(Block block) { reachable_ = std::move(block); }
  void setUnreachableBlock(Block block) { unreachable_ = std::move(block); }
  // startNotifier: false when nothing can be watched.
  virtual bool startNotifier() = 0;

 protected:
  void reportReachable() const {
    if (reachable_) reachable_();
  }
  void reportUnreachable() const {
    if (unreachable_) unreachable_();
  }

 private:
  Block reachable_;
  Block unreachable_;
};

#endif  // BRIXO_APP_SHELL_REACHABILITY_MONITOR_H_
