#ifndef BRIXO_APP_KIT_WINDOW_MANAGER_H_
#define BRIXO_APP_KIT_WINDOW_MANAGER_H_

#include <memory>

#include "app/kit/ViewController/WindowController.h"

// Holds the principal window of the moment (first the sign-in window, then
// the main window), strongly, so that it can be shown again after a close.
class WindowManager {
 public:
  // + (instancetype)sharedManager
  static WindowManager& sharedManager();
  // + (instancetype)_sharedInstance
  static WindowManager& _sharedInstance();

  const std::shared_ptr<WindowController>& defaultWindow() const;
  void setDefaultWindow(std::shared_ptr<WindowController> window);

  // Shows, raises and activates the default window; nothing without one.
  void bringToFront() const;

 private:
  WindowManager() = default;

  std::shared_ptr<WindowController> defaultWindow_;
};

#endif  // BRIXO_APP_KIT_WINDOW_MANAGER_H_
