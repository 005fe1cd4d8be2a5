/*
 * Filters the events of the whole application and latches a flag at the first paint under the
 * root, for RunToFirstPaint to poll; events are passed on untouched.
 */
#include "bench/app_support/paint_watch.h"

#include <QApplication>
#include <QEvent>

#include "bench/app_support/gui_loop.h"

namespace brixo::bench {

PaintWatch::PaintWatch(const QWidget& root) : root_(root) { qApp->installEventFilter(this); }

PaintWatch::~PaintWatch() { qApp->removeEventFilter(this); }

bool PaintWatch::RunToFirstPaint() const {
  return RunUntil([this] { return painted_; });
}

bool PaintWatch::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint && watched->isWidgetType()) {
    const auto* const widget = static_cast<QWidget*>(watched);
    // isAncestorOf is false for the widget itself, so the root is compared separately.
    if (widget == &root_ || root_.isAncestorOf(widget)) painted_ = true;
  }
  return false;
}

}  // namespace brixo::bench
