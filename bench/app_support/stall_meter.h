#ifndef BRIXO_BENCH_APP_SUPPORT_STALL_METER_H_
#define BRIXO_BENCH_APP_SUPPORT_STALL_METER_H_

#include <QObject>
#include <QTimer>
#include <chrono>

namespace brixo::bench {

// The longest lateness of a 10 ms timer while it runs: how long the GUI
// thread was held at one stretch, its allocations included.
class StallMeter : public QObject {
 public:
  StallMeter();

  double LongestMs() const;

 private:
  using Clock = std::chrono::steady_clock;

  void Tick();

  QTimer timer_;
  Clock::time_point last_;
  Clock::duration longest_{};
};

}  // namespace brixo::bench

#endif  // BRIXO_BENCH_APP_SUPPORT_STALL_METER_H_
