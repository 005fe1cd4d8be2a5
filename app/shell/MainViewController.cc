#include "app/shell/MainViewController.h"

#include "app/kit/ViewController/WindowController.h"
#include "app/kit/WindowManager.h"
#include "app/shell/MainWindowController.h"

MainViewController::MainViewController() = default;

MainViewController::~MainViewController() = default;

void MainViewController::restoreUserActivityState(const UserActivity&) {}

void MainViewController::viewDidAppear() {
  ViewController::viewDidAppear();
  const std::shared_ptr<WindowController> window = windowController();
  if (!window) return;
  styleMainWindow(window->window());
  WindowManager::sharedManager().setDefaultWindow(window);
}
