#ifndef BRIXO_APP_SHELL_TAB_BAR_CONTROLLER_DELEGATE_H_
#define BRIXO_APP_SHELL_TAB_BAR_CONTROLLER_DELEGATE_H_

#include <cstdint>

class TabBarController;
class ViewController;

// What the sidebar bar tells the main view.
class TabBarControllerDelegate {
 public:
  virtual ~TabBarControllerDelegate() = default;

  // tabBarController:didSelectTabBarIndex:viewController:detailViewController:
  virtual void didSelectTabBarIndex(TabBarController& /*tabBar*/, int64_t /*index*/,
                                    ViewController* /*viewController*/,
                                    ViewController* /*detailViewController*/) {}
};

#endif  // BRIXO_APP_SHELL_TAB_BAR_CONTROLLER_DELEGATE_H_
