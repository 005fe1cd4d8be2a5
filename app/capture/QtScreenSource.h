#ifndef BRIXO_APP_CAPTURE_QT_SCREEN_SOURCE_H_
#define BRIXO_APP_CAPTURE_QT_SCREEN_SOURCE_H_

#include "app/capture/ScreenSource.h"

// The desktop as Qt's screens show it, with the X server's window list (none
// without an X connection).
class QtScreenSource : public ScreenSource {
 public:
  std::vector<QRect> screens() const override;
  QImage grab(const QRect& frame) const override;
  std::vector<WindowInfo> windows() const override;
};

#endif  // BRIXO_APP_CAPTURE_QT_SCREEN_SOURCE_H_
