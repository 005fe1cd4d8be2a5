/*
 * Keeps one process-wide instance, built on first use, that shares ownership of a window. Setting
 * another window, or null, gives up the share in the previous one.
 */
#include "app/kit/WindowManager.h"

#include <utility>

WindowManager& WindowManager::sharedManager() { return _sharedInstance(); }

WindowManager& WindowManager::_sharedInstance() {
  static WindowManager instance;
  return instance;
}

const std::shared_ptr<WindowController>& WindowManager::defaultWindow() const {
  return defaultWindow_;
}

void WindowManager::setDefaultWindow(std::shared_ptr<WindowController> window) {
  defaultWindow_ = std::move(window);
}

void WindowManager::bringToFront() const {
  if (defaultWindow_) defaultWindow_->showWindow();
}
