#ifndef BRIXO_APP_CHANNELS_JOIN_LIST_VIEW_CONTROLLER_H_
#define BRIXO_APP_CHANNELS_JOIN_LIST_VIEW_CONTROLLER_H_

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "app/kit/ScreenNotificationCenter.h"
#include "app/kit/ViewController/ViewController.h"
#include "app/kit/Views/BXKTableViewDataSource.h"
#include "app/kit/Views/BXKTableViewDelegate.h"
#include "cocoa/BXCTypes.h"

class BXCChannel;
class BXCChannelManager;
class BXCUser;
class BXKTableView;
class JoinCellView;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace Ui {
class JoinListViewController;
}

// A searchable list of cached conversations the user may enter, each with a
// Join button, and a button to the form that creates one. The window closes
// after a join and when a conversation of the list's kind has been created.
// The channel and group lists differ only in their Kind.
class JoinListViewController : public ViewController,
                               public BXKTableViewDataSource,
                               public BXKTableViewDelegate {
  Q_OBJECT

 public:
  using Channels = std::vector<std::shared_ptr<BXCChannel>>;
  using JoinOperation = void (BXCChannelManager::*)(const std::string& id, BXCSuccessBlock success,
                                                    BXCFailureBlock failure) const;

  struct Kind {
    const char* titleKey;
    const char* searchPlaceholderKey;
    const char* newButtonKey;
    const char* newSegue;
    bool (*isCandidate)(const BXCChannel& channel);
    bool (*nameMatches)(const QString& name, const QString& searchText);
    // The channel list reads the cache again at every appearance.
    bool refillsOnAppearance;
    std::unique_ptr<JoinCellView> (*makeRowView)();
    const QString& (*rowClickNotification)();
    JoinOperation join;
    const QString& (*joinNotification)();
    // Followed by the error's description in the log.
    const char* joinFailureLog;
    const QString& (*createNotification)();
  };

  explicit JoinListViewController(const Kind& kind);
  ~JoinListViewController() override;

  void viewDidLoad() override;
  void viewWillAppear() override;
  void viewDidAppear() override;

  void controlTextDidChange();
  void newButtonDidClick();
  // Escape does the same: without a window manager nothing else closes it.
  void closeButtonDidClick();

  // The conversations shown, in order.
  const Channels& shownChannels() const { return shown_; }
  QLineEdit* searchField() const;
  BXKTableView* tableView() const;
  QPushButton* newButton() const;
  QToolButton* closeButton() const;

  int numberOfRows(BXKTableView& tableView) override;
  std::unique_ptr<BXKTableRowView> rowView(BXKTableView& tableView, int row) override;
  int heightOfRow(BXKTableView& tableView, int row) override;
  // Rows are never shown selected.
  bool shouldSelectRow(BXKTableView& tableView, int row) override;
  // The keyboard walks every row; Return joins as the row's button does.
  bool shouldFocusRow(BXKTableView& tableView, int row) override;
  bool activateRow(BXKTableView& tableView, int row) override;

 protected:
  void setupUi(QWidget* root) override;

  // What the list reads of the framework; the gallery shows made-up data.
  virtual Channels cachedChannels() const;
  virtual std::shared_ptr<BXCUser> cachedUser(const std::string& uid) const;
  virtual bool mayCreateConversations() const;

 private:
  Channels candidates() const;
  QString createdLine(const BXCChannel& channel) const;
  void joinButtonDidClick(const Notification& notification);

  const Kind kind_;
  std::unique_ptr<Ui::JoinListViewController> ui_;
  // Taken once, when the view loads; searches filter it.
  Channels base_;
  Channels shown_;
  std::vector<ScreenNotificationCenter::Token> observers_;
};

#endif  // BRIXO_APP_CHANNELS_JOIN_LIST_VIEW_CONTROLLER_H_
