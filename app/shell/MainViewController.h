#ifndef BRIXO_APP_SHELL_MAIN_VIEW_CONTROLLER_H_
#define BRIXO_APP_SHELL_MAIN_VIEW_CONTROLLER_H_

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "app/kit/ViewController/ViewController.h"
#include "app/sessions/SessionViewControllerDelegate.h"
#include "app/shell/ReachabilityMonitor.h"
#include "app/shell/TabBarControllerDelegate.h"
#include "app/shell/UserActivity.h"
#include "cocoa/BXCTypes.h"

namespace Ui {
class MainViewController;
}
class BXCChatManager;
class BXCMessage;
class ChatViewController;
class MainViewControllerBridge;
class SessionViewController;
class TabBarController;
class QWidget;

// The content of the main window: the sidebar bar, the conversation list and
// the chat pane side by side, with the window-wide duties: the launcher
// badge, desktop notifications, reconnecting when the network returns and
// continuing a conversation handed over from another device. While it is
// the default window's content, closing the window does not end the app.
class MainViewController : public ViewController,
                           public TabBarControllerDelegate,
                           public SessionViewControllerDelegate {
  Q_OBJECT

 public:
  using ReachabilityFactory = std::function<std::unique_ptr<ReachabilityMonitor>()>;

  const QString kTabBarControllerStoryboardID = QStringLiteral("TabBarController");
  const QString kChatViewControllerStoryboardID = QStringLiteral("ChatViewController");
  const QString kSessionViewControllerStoryboardID = QStringLiteral("SessionViewController");

  MainViewController();
  ~MainViewController() override;

  // Tests watch a reachability of their own; an empty factory restores the
  // platform's. Returns the previous factory.
  static ReachabilityFactory setReachabilityFactory(ReachabilityFactory factory);

  void viewDidLoad() override;
  // Styles the window and records it as the default window.
  void viewDidAppear() override;

  // Reopens the conversation an activity names; an activity lacking keys is ignored.
  virtual void restoreUserActivityState(const UserActivity& activity);

  void _setupXMPPReach();

  void didSelectTabBarIndex(TabBarController& tabBar, int64_t index, ViewController* viewController,
                            ViewController* detailViewController) override;
  void didSelectChannelWithType(SessionViewController& controller, BXCChannelType channelType,
                                const QString& channelID) override;

  // From the chat front, through the bridge.
  void numUnreadDidChanged(uint64_t total);
  void didReceiveMessage(const std::shared_ptr<BXCMessage>& message);

  TabBarController* tabBarController() const { return tabBarController_.get(); }
  ChatViewController* chatViewController() const { return chatViewController_.get(); }
  SessionViewController* sessionViewController() const { return sessionViewController_.get(); }

 protected:
  void setupUi(QWidget* root) override;

 private:
  template <typename Controller>
  std::unique_ptr<Controller> instantiate(const QString& identifier);
  void registerWithChatManager();
  void assemblePanes();
  static void putView(QWidget& container, QWidget* view);

  std::unique_ptr<Ui::MainViewController> ui_;
  std::unique_ptr<TabBarController> tabBarController_;
  std::unique_ptr<ChatViewController> chatViewController_;
  std::unique_ptr<SessionViewController> sessionViewController_;
  std::unique_ptr<ReachabilityMonitor> xmppReach_;
  std::shared_ptr<MainViewControllerBridge> bridge_;
  std::weak_ptr<BXCChatManager> chatManager_;
};

#endif  // BRIXO_APP_SHELL_MAIN_VIEW_CONTROLLER_H_
