#ifndef BRIXO_APP_KIT_WINDOW_MANAGER_CHECK_H_
#define BRIXO_APP_KIT_WINDOW_MANAGER_CHECK_H_

namespace bxk {

// True on an X server that no window manager manages: nothing there draws a
// window's title or edge, nor places it. Asked anew each time, as a window
// manager may start or stop while the program runs; false off X11.
bool noWindowManager();

}  // namespace bxk

#endif  // BRIXO_APP_KIT_WINDOW_MANAGER_CHECK_H_
