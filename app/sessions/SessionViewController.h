#ifndef BRIXO_APP_SESSIONS_SESSION_VIEW_CONTROLLER_H_
#define BRIXO_APP_SESSIONS_SESSION_VIEW_CONTROLLER_H_

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/chat/ChatViewControllerDelegate.h"
#include "app/kit/ScreenNotificationCenter.h"
#include "app/kit/ViewController/ViewController.h"
#include "app/kit/Views/BXKSearchFieldDelegate.h"
#include "app/kit/Views/BXKTableViewDataSource.h"
#include "app/kit/Views/BXKTableViewDelegate.h"
#include "app/kit/WeakDelegate.h"
#include "app/sessions/ConversationRef.h"
#include "app/sessions/SessionItem.h"
#include "app/sessions/SessionReadMarks.h"
#include "app/sessions/SessionSections.h"
#include "app/sessions/SessionViewControllerDelegate.h"
#include "cocoa/BXCConversationListReader.h"
#include "cocoa/BXCDirector.h"

namespace Ui {
class SessionViewController;
}
class BXCChatManager;
class BXCMessage;
class BXCUser;
class BXCUserManager;
class BXKButton;
class BXKSearchField;
class BXKTableView;
class QLabel;
class QMenu;
class QPushButton;
class QRect;
class SessionViewControllerBridge;

// The sidebar's conversation list: loads the conversations from the caches
// and the server into four sections, keeps and reports the selection, marks
// conversations read, searches, follows the framework's counts, messages,
// presence and connection, and closes, leaves, stars and adds
// conversations.
class SessionViewController : public ViewController,
                              public BXKTableViewDataSource,
                              public BXKTableViewDelegate,
                              public BXKSearchFieldDelegate,
                              public ChatViewControllerDelegate {
  Q_OBJECT

 public:
  const QString kSessionChannelCellViewIdentifier = QStringLiteral("session_channel_cell");
  const QString kSessionIMCellViewIdentifier = QStringLiteral("session_im_cell");
  const QString kSessionGroupCellViewIdentifier = QStringLiteral("session_group_cell");
  const QString kSessionHeaderCellIdentifier = QStringLiteral("session_header_cell");

  SessionViewController();
  ~SessionViewController() override;

  // Selections go to `owner` while it lives.
  template <typename Owner>
  void setDelegate(Owner* owner) {
    delegate_.set(owner);
  }
  SessionViewControllerDelegate* delegate() const { return delegate_.get(); }

  void viewDidLoad() override;
  void viewWillAppear() override;

  // selectChannel:channelID: marks it read and selects its row; one the
  // rows on their way may list is chosen now, and its row follows them.
  void selectChannel(BXCChannelType channelType, const QString& channelID);
  // handleConnectToXMPPStateChange: the banner follows the state.
  void handleConnectToXMPPStateChange(BXCConnectionState state);

  using Contents = BXCConversationListReader::Contents;
  // Reads the cache again and, unless a conversation is chosen before the
  // read is back, selects the remembered one again or the first.
  void reloadSessions();
  // Reads the cache again as reloadSessions does, keeping the search: for
  // reads the user did not ask for.
  void refreshSessions();
  void loadSessionsFromCache();
  void _refreshSessionOutlineViewViaNetwork(std::function<void()> completion = {});
  void _selectRow(int row);
  int _rowIndexByChannelID(const QString& channelID) const;
  void markChannelAsRead(BXCChannelType channelType, const QString& channelID);
  // How long arrivals in the open conversation gather before their one
  // read mark.
  void setReadMarkDelay(std::chrono::milliseconds delay) { readMarks_.setDelay(delay); }

  // The table's rows, heights and selection.
  int numberOfRows(BXKTableView& tableView) override;
  std::unique_ptr<BXKTableRowView> rowView(BXKTableView& tableView, int row) override;
  int heightOfRow(BXKTableView& tableView, int row) override;
  bool shouldSelectRow(BXKTableView& tableView, int row) override;
  void selectionDidChange(BXKTableView& tableView) override;

  // The search row's text changed.
  void controlTextDidChange(QLineEdit& field) override;

  // From the framework, through the bridge.
  void numUnreadDidChangedInChannel(const QString& channelID);
  void didReceiveDirectMessage(const BXCMessage& message);
  void didReceiveChannelMessage(const BXCMessage& message);
  void userStatusChanged(const BXCUser& user, BXCStatusType status);
  void connectionStateDidChanged(BXCConnectionState state);
  // The next loss of the connection is told as the account being in use
  // elsewhere.
  void connectionWasReplaced() { replaced_ = true; }

  // App-wide events.
  void _dockIconDidClick();
  void _applicationDidBecomeActive();
  void _applicationDidResignActive();
  void _channelDidJoin(const Notification& notification);
  // A desktop notification of this conversation was clicked.
  void didActivateNotification(const QString& channelID);

  void _disConnectionButtonDidClick();
  void _menuAddButtonDidClick();
  // The add menu, its items wired to the three actions below.
  std::unique_ptr<QMenu> addMenu();
  void _addChatItemDidClick();
  void _joinChannelItemDidClick();
  void _joinGroupItemDidClick();

  bool _isNewChannel(const QString& channelID) const;
  bool _isNewIM(const QString& IMID) const;

  void closeIMSession(const QString& IMID);
  void closeGroupSession(const QString& groupID);

  void didLeaveChannel(ChatViewController& chatView, const QString& channelID) override;
  void didStar(ChatViewController& chatView, bool starred, BXCChannelType channelType,
               const QString& channelID) override;

  BXKTableView& sessionOutlineView() const;
  QPushButton& disConnectionButton() const;
  BXKButton& menuAddButton() const;
  QLabel& teamNameLabel() const;
  const SessionItem& sessionItem() const { return *sessionItem_; }
  // The reads of the cache started, and whether the newest is still to show.
  uint64_t cacheReads() const { return loads_; }
  bool cacheReadOnItsWay() const { return shownLoad_ != loads_; }
  const std::optional<ConversationRef>& selectedChannel() const { return selectedChannel_; }
  BXCConnectionState connectionState() const { return connectionState_; }

 protected:
  void setupUi(QWidget* root) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showContents(Contents contents);
  // The rows of what the last read listed, narrowed by the search text.
  void showListed();
  // Draws the rows' names again, as the team's look-alikes now mark them.
  void redrawNames();
  // After a read is shown: what was asked for while it was on its way.
  void selectAfterLoad();
  // Keeps the selected conversation selected, or falls back to the first.
  void showReloaded();
  // Selects the chosen conversation's row without telling anyone.
  void followChosen();
  // Selects a row a read brought, telling only of a change of conversation.
  void landOn(int row);
  void selectListed(const QString& channelID);
  void selectAndShow(int row);
  // A conversation is chosen: remembered, marked read, told to the delegate.
  void choose(const ConversationRef& selected);
  void observeAppNotifications();
  void registerWithFramework();
  void unregisterFromFramework();
  void styleBanner();
  // The banner says `title` and, on a second line, `action`, what a click on
  // it does (none while it only tells): each whole where it fits, else cut at
  // a word, with the whole title as its accessible name and the action as its
  // description; the tooltip holds both.
  void setBannerTitle(const QString& title, const QString& action = QString());
  int bannerHeight() const;
  void fitBannerTitle();
  void rebuildItems();
  // The search row's field while the row has a widget.
  BXKSearchField* shownSearchField() const;
  // The banner and the list in the area below the team info.
  void placeListViews(bool animated);
  void afterClose(size_t sectionSize);
  void fillIMRow(BXKTableRowView& view, const std::shared_ptr<BXCIM>& IM);
  // A selection that changes sends the marks still waiting at once: what
  // arrives after the user left stays unread.
  void selectConversation(const ConversationRef& conversation);

  std::unique_ptr<Ui::SessionViewController> ui_;
  WeakDelegate<SessionViewControllerDelegate> delegate_;
  // What the last read of the cache listed, as the search narrows it.
  SessionSections listed_;
  std::vector<SessionItem::Item> starreds_;
  SessionItem::Channels channels_;
  SessionItem::IMs IMs_;
  SessionItem::Channels groups_;
  std::optional<ConversationRef> selectedChannel_;
  std::unique_ptr<SessionItem> sessionItem_;
  // The model's items in row order.
  std::vector<SessionItem::Item> items_;
  QString searchText_;
  // Counts the cache reads started: only the newest is shown.
  uint64_t loads_ = 0;
  uint64_t shownLoad_ = 0;
  // Counts the conversations chosen: what a read was to select when it came
  // back stands only while no choice followed it.
  uint64_t choices_ = 0;
  std::optional<uint64_t> reselectOwed_;
  // A row asked for by id (a join, a notification) before the rows held it.
  struct WantedRow {
    QString channelID;
    uint64_t choice = 0;
  };
  std::optional<WantedRow> wanted_;
  // Set while the rows follow the chosen conversation.
  bool following_ = false;
  bool APPIsVisible_ = true;
  bool hasLoaded_ = false;
  BXCConnectionState connectionState_ = BXCConnectionStateConnected;
  bool bannerShown_ = false;
  QString bannerTitle_;
  QString bannerAction_;
  bool replaced_ = false;
  std::vector<ScreenNotificationCenter::Token> observers_;
  std::shared_ptr<SessionViewControllerBridge> bridge_;
  std::weak_ptr<BXCChatManager> chatManager_;
  std::weak_ptr<BXCUserManager> userManager_;
  std::weak_ptr<BXCDirector> director_;
  SessionReadMarks readMarks_;
};

#endif  // BRIXO_APP_SESSIONS_SESSION_VIEW_CONTROLLER_H_
