#ifndef BRIXO_APP_KIT_ANIMATION_H_
#define BRIXO_APP_KIT_ANIMATION_H_

class QPropertyAnimation;
class QRect;
class QWidget;

// The length of every fade and slide of the app; tests set it to 0 so that
// animations end at once.
class Animation {
 public:
  // The program's own length.
  static constexpr int kProgramDurationMs = 250;

  static int defaultDurationMs();
  static void setDefaultDurationMs(int milliseconds);

  // Moves `view` to `frame` in the default length; returns the running
  // animation, which deletes itself, or null when the view moved at once.
  static QPropertyAnimation* moveView(QWidget& view, const QRect& frame, bool animated);
};

#endif  // BRIXO_APP_KIT_ANIMATION_H_
