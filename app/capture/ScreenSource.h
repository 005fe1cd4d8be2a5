#ifndef BRIXO_APP_CAPTURE_SCREEN_SOURCE_H_
#define BRIXO_APP_CAPTURE_SCREEN_SOURCE_H_

#include <QImage>
#include <QRect>
#include <cstdint>
#include <functional>
#include <vector>

// What a capture sees of the desktop: the screens, a picture of each and
// the windows on them, all in global coordinates.
class ScreenSource {
 public:
  struct WindowInfo {
    QRect bounds;
    // -1 desktop, 0 normal, 1 above the normal windows.
    int32_t layer = 0;
  };

  // Whether the pictures of the screens can be read.
  using Ready = std::function<void(bool taken)>;

  virtual ~ScreenSource() = default;

  // The frames of the screens, in the platform's order.
  virtual std::vector<QRect> screens() const = 0;
  // Takes the pictures grab() then reads. `ready` runs once, at once where
  // the screens are read directly, later where another process takes them;
  // not at all once the source is gone.
  virtual void snapshot(Ready ready) { ready(true); }
  // What the screen with `frame` shows; null when it cannot be read.
  virtual QImage grab(const QRect& frame) const = 0;
  // The shown windows, front to back.
  virtual std::vector<WindowInfo> windows() const = 0;
};

#endif  // BRIXO_APP_CAPTURE_SCREEN_SOURCE_H_
