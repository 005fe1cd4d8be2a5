/*
 * Builds the main window's three panes (tab bar, session list and chat) and connects them to the
 * chat manager and the network monitor. viewDidLoad registers a bridge for unread counts and
 * messages, creates the child controllers, then starts the monitor. The tab bar's selection
 * decides which views fill the list and chat panes, and a channel picked in the list is passed to
 * the chat. Network changes reach the session list as connection states. A saved activity can
 * reopen a channel with its unsent text.
 */
#include "app/shell/MainViewController.h"

#include <QLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <utility>

#include "app/chat/ChatViewController.h"
#include "app/kit/BXKImage.h"
#include "app/kit/BXKNotificationCenter.h"
#include "app/kit/BXKUtils.h"
#include "app/kit/ViewController/Storyboard.h"
#include "app/kit/ViewController/WindowController.h"
#include "app/kit/WindowManager.h"
#include "app/sessions/SessionViewController.h"
#include "app/shell/MainViewControllerBridge.h"
#include "app/shell/MainWindowController.h"
#include "app/shell/NetworkReachabilityMonitor.h"
#include "app/shell/SignInScreen.h"
#include "app/shell/TabBarController.h"
#include "cocoa/BXCDirector.h"
#include "cocoa/BXCEntityManager.h"
#include "cocoa/BXCUser.h"
#include "cocoa/Chat/BXCChatManager.h"
#include "cocoa/Chat/BXCMessage.h"
#include "ui_MainViewController.h"

namespace {

constexpr int kTabBarWidth = 70;
constexpr int kSessionListWidth = 250;

// Static inside a function, so it is built on first use. It starts empty, which makes
// _setupXMPPReach create the real monitor.
MainViewController::ReachabilityFactory& reachabilityFactory() {
  static MainViewController::ReachabilityFactory factory;
  return factory;
}

// Gives an empty string when there is no director or no signed-in user.
std::string signedInUserID() {
  const std::shared_ptr<BXCDirector> director = BXCDirector::defaultDirector();
  const std::shared_ptr<BXCUser> me = director ? director->me() : nullptr;
  return me ? me->userID() : std::string();
}

// Later on the main queue, while the list lives.
void postConnectionState(const QPointer<SessionViewController>& list, BXCConnectionState state) {
  if (!list) return;
  // With the list as context, Qt drops the call if the list is destroyed before the timer fires.
  QTimer::singleShot(0, list, [list, state] {
    if (list) list->handleConnectToXMPPStateChange(state);
  });
}

// Checks the stored type itself, because toString would also turn a number into text.
bool isText(const QVariant& value) { return value.typeId() == QMetaType::QString; }

// An integer-typed value that fits unsigned; texts and other types are none.
std::optional<uint64_t> unsignedValue(const QVariant& value) {
  // Goes by the stored type because toLongLong would also accept a text such as "3". An int 3
  // gives 3, an int -1 gives none, and a double 3.0 falls to the default and gives none.
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
      if (value.toLongLong() < 0) return std::nullopt;
      return static_cast<uint64_t>(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
      return value.toULongLong();
    default:
      return std::nullopt;
  }
}

}  // namespace

MainViewController::MainViewController() : ui_(std::make_unique<Ui::MainViewController>()) {}

MainViewController::~MainViewController() {
  // Unregisters from the manager that took the bridge, not from whichever one is shared now. If
  // that manager is gone, or there was none at registration, there is nothing to remove.
  if (const std::shared_ptr<BXCChatManager> chat = chatManager_.lock()) {
    chat->removeNumUnreadDelegate(bridge_);
    chat->removeChannelMessageDelegate(bridge_);
    chat->removeDirectMessageDelegate(bridge_);
  }
}

MainViewController::ReachabilityFactory MainViewController::setReachabilityFactory(
    ReachabilityFactory factory) {
  // Hands back the previous factory so that the caller can restore it. Only main views loaded
  // afterwards are affected, since the factory is read once, while the view loads.
  return std::exchange(reachabilityFactory(), std::move(factory));
}

void MainViewController::setupUi(QWidget* root) {
  ui_->setupUi(root);
  ui_->splitView->setChildrenCollapsible(false);
  // The chat pane, at index 2, takes the extra width when the window grows.
  ui_->splitView->setStretchFactor(2, 1);
  ui_->splitView->setSizes({kTabBarWidth, kSessionListWidth, root->width()});
  for (QWidget* container :
       {ui_->_tabBarContainerView, ui_->_sessionContainerView, ui_->_chatContainerView}) {
    auto layout = std::make_unique<QVBoxLayout>();
    layout->setContentsMargins(0, 0, 0, 0);
    // setLayout takes ownership, hence the release. putView depends on each container having a
    // layout.
    container->setLayout(layout.release());
  }
}

void MainViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  // Registering comes before the count is read, so a change right after the reading is still
  // reported through numUnreadDidChanged.
  registerWithChatManager();
  if (const std::shared_ptr<BXCChatManager> chat = chatManager_.lock()) {
    BXKUtils::setDockNumUnread(chat->numUnread());
  }
  assemblePanes();
  // Has to follow assemblePanes: the monitor's blocks copy a pointer to the session list, and
  // before that it would be null for good.
  _setupXMPPReach();
  if (const std::shared_ptr<BXCEntityManager> entities = BXCEntityManager::sharedManager()) {
    entities->resumePostingLocalComments();
  }
}

void MainViewController::registerWithChatManager() {
  bridge_ = std::make_shared<MainViewControllerBridge>(this);
  const std::shared_ptr<BXCChatManager> chat = BXCChatManager::sharedManager();
  if (!chat) return;
  chat->addNumUnreadDelegate(bridge_);
  chat->addDelegateForChannelMessage(bridge_);
  chat->addDelegateForDirectMessage(bridge_);
  chatManager_ = chat;
}

template <typename Controller>
std::unique_ptr<Controller> MainViewController::instantiate(const QString& identifier) {
  // Prefers the storyboard this controller belongs to and falls back to the main one.
  Storyboard& scenes = storyboard() ? *storyboard() : Storyboard::main();
  std::unique_ptr<ViewController> made = scenes.instantiate(identifier);
  // The cast comes before release, so a scene of the wrong class is still owned by made and gets
  // deleted. A missing scene gives null the same way.
  auto* const typed = qobject_cast<Controller*>(made.get());
  if (!typed) return nullptr;
  made.release();
  return std::unique_ptr<Controller>(typed);
}

void MainViewController::assemblePanes() {
  tabBarController_ = instantiate<TabBarController>(kTabBarControllerStoryboardID);
  chatViewController_ = instantiate<ChatViewController>(kChatViewControllerStoryboardID);
  sessionViewController_ = instantiate<SessionViewController>(kSessionViewControllerStoryboardID);
  // All three are needed; if one is missing, no pane is filled, and later calls check the pointers
  // before using them.
  if (!tabBarController_ || !chatViewController_ || !sessionViewController_) {
    qWarning("the main window's scenes are missing");
    return;
  }
  putView(*ui_->_tabBarContainerView, tabBarController_->view());
  sessionViewController_->setDelegate(this);
  chatViewController_->setDelegate(sessionViewController_.get());
  const QPixmap chatImage = BXKImage::named(QStringLiteral("ico_tabbar_chat_p"));
  tabBarController_->addViewController(sessionViewController_.get(), chatViewController_.get(),
                                       chatImage, chatImage, std::nullopt);
  // The delegate must be set before the first selection, because the list and chat panes are
  // filled only in didSelectTabBarIndex.
  tabBarController_->setDelegate(this);
  tabBarController_->setSelectedIndex(0);
}

// The container's earlier views leave it; their controllers keep them.
void MainViewController::putView(QWidget& container, QWidget* view) {
  QLayout& layout = *container.layout();
  // takeAt passes the layout item to the caller, who must delete it. Deleting the item does not
  // delete its widget, which is only detached from the container.
  while (QLayoutItem* const item = layout.takeAt(0)) {
    if (QWidget* const earlier = item->widget()) earlier->setParent(nullptr);
    const std::unique_ptr<QLayoutItem> taken(item);
  }
  if (view) layout.addWidget(view);
}

void MainViewController::didSelectTabBarIndex(TabBarController&, int64_t,
                                              ViewController* viewController,
                                              ViewController* detailViewController) {
  // A tab without a list or detail controller leaves that pane empty.
  putView(*ui_->_sessionContainerView, viewController ? viewController->view() : nullptr);
  putView(*ui_->_chatContainerView, detailViewController ? detailViewController->view() : nullptr);
}

void MainViewController::didSelectChannelWithType(SessionViewController&,
                                                  BXCChannelType channelType,
                                                  const QString& channelID) {
  if (!chatViewController_) return;
  // Called while the chat still holds the channel being left; resetData then switches it.
  chatViewController_->shouldChangeChannel(channelType, channelID);
  chatViewController_->resetData(channelType, channelID);
}

void MainViewController::numUnreadDidChanged(uint64_t total) { BXKUtils::setDockNumUnread(total); }

// The notification center decides whether to show it while the app is in front.
void MainViewController::didReceiveMessage(const std::shared_ptr<BXCMessage>& message) {
  // The user's own messages raise no notification.
  if (!message || message->uid() == signedInUserID()) return;
  BXKNotificationCenter::defaultCenter().notifyMessage(message);
}

void MainViewController::_setupXMPPReach() {
  const ReachabilityFactory& factory = reachabilityFactory();
  xmppReach_ = factory ? factory() : std::make_unique<NetworkReachabilityMonitor>();
  // A factory may return null, which leaves the window without network monitoring.
  if (!xmppReach_) return;
  const QPointer<SessionViewController> list(sessionViewController_.get());
  xmppReach_->setReachableBlock([list] {
    const std::shared_ptr<BXCDirector> director = BXCDirector::defaultDirector();
    if (!director) return;
    // A reachable network is not yet a connection: the list hears of one only once reconnect
    // succeeds, and is told it is disconnected when that fails.
    director->reconnect([list] { postConnectionState(list, BXCConnectionStateConnected); },
                        [list](const BXCError&) {
                          if (list) {
                            list->handleConnectToXMPPStateChange(BXCConnectionStateDisconnected);
                          }
                        });
  });
  xmppReach_->setUnreachableBlock(
      [list] { postConnectionState(list, BXCConnectionStateDisconnected); });
  // Started last, so the first report already finds both blocks in place.
  xmppReach_->startNotifier();
}

void MainViewController::restoreUserActivityState(const UserActivity& activity) {
  const QVariantMap& info = activity.userInfo;
  if (info.isEmpty()) return;
  const QVariant uid = info.value(QStringLiteral("uid"));
  // An activity saved under another user's ID is ignored.
  if (!isText(uid) || uid.toString().toStdString() != signedInUserID()) return;
  const std::optional<uint64_t> number = unsignedValue(info.value(QStringLiteral("channel_type")));
  // A missing, negative or unknown number ends as BXCChannelTypeNone, and the check below then
  // drops the whole activity.
  const BXCChannelType type =
      number ? BXCConversationTypeFromNumber(*number).value_or(BXCChannelTypeNone)
             : BXCChannelTypeNone;
  const QVariant channelID = info.value(QStringLiteral("channel_id"));
  const QVariant chatInput = info.value(QStringLiteral("chat_input"));
  if (type == BXCChannelTypeNone || !isText(channelID) || !isText(chatInput)) return;
  // Called for its effect: the child controllers are created in viewDidLoad, so the view must be
  // loaded before they are used.
  view();
  if (!sessionViewController_ || !chatViewController_) return;
  // Selecting a channel can come back through didSelectChannelWithType, whose resetData carries no
  // text, so the call with the saved input has to come last.
  sessionViewController_->selectChannel(type, channelID.toString());
  chatViewController_->resetData(type, channelID.toString(), chatInput.toString());
}

void MainViewController::viewDidAppear() {
  ViewController::viewDidAppear();
  // These steps need the window, so they wait for the view to appear instead of running in
  // viewDidLoad.
  const std::shared_ptr<WindowController> window = windowController();
  if (!window) return;
  styleMainWindow(window->window());
  WindowManager::sharedManager().setDefaultWindow(window);
  alertSetAsideLocalFiles();
}
