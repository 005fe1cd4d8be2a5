#ifndef BRIXO_APP_CAPTURE_X11_WINDOW_LIST_H_
#define BRIXO_APP_CAPTURE_X11_WINDOW_LIST_H_

#include <vector>

struct xcb_connection_t;

#include "app/capture/ScreenSource.h"

// The X server's viewable top-level windows, front to back, with their
// frames in root coordinates and a stacking layer read from their type and
// state. Empty without an X connection.
class X11WindowList {
 public:
  // Qt's connection to the X server; none on other platforms.
  static xcb_connection_t* connection();
  static std::vector<ScreenSource::WindowInfo> windows();
};

#endif  // BRIXO_APP_CAPTURE_X11_WINDOW_LIST_H_
