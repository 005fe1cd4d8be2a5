#ifndef BRIXO_BENCH_APP_SUPPORT_PAINT_WATCH_H_
#define BRIXO_BENCH_APP_SUPPORT_PAINT_WATCH_H_

#include <QObject>
#include <QWidget>

namespace brixo::bench {

// Notes the first paint event of `root` or a widget inside it. A "first
// paint" ends with the event-loop turn in which it came: Qt paints the whole
// frame and flushes it in that turn.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(const QWidget& root);
  ~PaintWatch() override;
  PaintWatch(const PaintWatch&) = delete;
  PaintWatch& operator=(const PaintWatch&) = delete;

  // Runs the GUI loop to the end of the turn with the first paint.
  bool RunToFirstPaint() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const QWidget& root_;
  bool painted_ = false;
};

}  // namespace brixo::bench

#endif  // BRIXO_BENCH_APP_SUPPORT_PAINT_WATCH_H_
