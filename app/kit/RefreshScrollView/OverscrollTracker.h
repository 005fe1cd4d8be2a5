#ifndef BRIXO_APP_KIT_REFRESH_SCROLL_VIEW_OVERSCROLL_TRACKER_H_
#define BRIXO_APP_KIT_REFRESH_SCROLL_VIEW_OVERSCROLL_TRACKER_H_

#include <QObject>
#include <QPointer>
#include <QTimer>

class QVariantAnimation;
class QWheelEvent;

// Qt scroll areas stop hard at their edges; this turns precise wheel
// movement past an edge into a virtual offset (negative past the top,
// positive past the bottom) that eases back when the gesture ends.
class OverscrollTracker : public QObject {
  Q_OBJECT

 public:
  static constexpr double kLimit = 60;
  static constexpr int kGestureEndDelayMs = 150;

  explicit OverscrollTracker(QObject* parent = nullptr);

  double overscroll() const { return overscroll_; }

  // Feeds a wheel event with the scroll bar as it stands; true when the
  // event went into the overscroll, so the area must not scroll by it.
  bool wheel(const QWheelEvent& event, int value, int minimum, int maximum);
  // Platforms without phases (xcb) end a gesture by a pause this long.
  void setGestureEndDelayMs(int milliseconds) { pause_.setInterval(milliseconds); }

 signals:
  void overscrollChanged();
  // Sent before the overscroll eases back, so it still shows the pull.
  void gestureEnded();

 private:
  void setOverscroll(double overscroll);
  void endGesture();

  double overscroll_ = 0;
  QTimer pause_;
  QPointer<QVariantAnimation> easeBack_;
};

#endif  // BRIXO_APP_KIT_REFRESH_SCROLL_VIEW_OVERSCROLL_TRACKER_H_
