#ifndef BRIXO_APP_CHANNELS_CHANNEL_MEMBERS_VIEW_CONTROLLER_H_
#define BRIXO_APP_CHANNELS_CHANNEL_MEMBERS_VIEW_CONTROLLER_H_

#include <QString>
#include <memory>
#include <vector>

#include "app/kit/ViewController/ViewController.h"
#include "app/kit/Views/BXKTableViewDataSource.h"
#include "app/kit/Views/BXKTableViewDelegate.h"

namespace Ui {
class ChannelMembersViewController;
}
class BXCChannel;
class BXCUser;
class ChannelMembersCell;

// The members of one channel or group in the chat view's side panel, read
// once from the caches: a row that opens the add-member screen, then one row
// per member whose buttons open a direct message or call the member. The
// buttons show under the pointer and on the keyboard's row: Tab there
// enters them, and Return on a member opens the direct message.
class ChannelMembersViewController : public ViewController,
                                     public BXKTableViewDataSource,
                                     public BXKTableViewDelegate {
  Q_OBJECT

 public:
  const QString kChannelMemberForAddCellID = QStringLiteral("channel_member_for_add_cell");
  const QString kChannelMemberCellID = QStringLiteral("channel_member_cell");
  const QString kMembersToAddMemberSegue = QStringLiteral("memners2addmemer");

  ChannelMembersViewController();
  ~ChannelMembersViewController() override;

  // Set by the opener before the view loads.
  QString channelID;

  void viewDidLoad() override;
  // Whether the members' read of the cache is still to land.
  bool membersOnTheirWay() const { return membersOnTheirWay_; }
  void viewWillAppear() override;
  void prepareForSegue(const StoryboardSegue& segue, QObject* sender) override;

  int numberOfRows(BXKTableView& tableView) override;
  std::unique_ptr<BXKTableRowView> rowView(BXKTableView& tableView, int row) override;
  int heightOfRow(BXKTableView& tableView, int row) override;
  void selectionDidChange(BXKTableView& tableView) override;
  bool activateRow(BXKTableView& tableView, int row) override;

  void openDirectMessage(const std::shared_ptr<BXCUser>& member);
  void callMember(const std::shared_ptr<BXCUser>& member);
  void _closeButtonDidClick();

 protected:
  void setupUi(QWidget* root) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _setupApperance();
  void showMembers(std::shared_ptr<BXCChannel> channel);
  // The title as the channel's kind says; the add row says it as it is made.
  void showTitle();
  bool isGroup() const;
  std::unique_ptr<BXKTableRowView> addRow() const;
  std::unique_ptr<BXKTableRowView> memberRow(const std::shared_ptr<BXCUser>& member);
  void setButtons(ChannelMembersCell& cell, const BXCUser& member) const;
  // The member row the keyboard is on; null on the add row or none.
  ChannelMembersCell* currentMemberRow() const;
  // Tells the conversation list, then closes the panel.
  void didOpenDirectMessage(const QString& IMID);

  std::unique_ptr<Ui::ChannelMembersViewController> ui_;
  std::shared_ptr<BXCChannel> _channel;
  std::vector<std::shared_ptr<BXCUser>> _usersDataSource;
  bool membersOnTheirWay_ = false;
};

#endif  // BRIXO_APP_CHANNELS_CHANNEL_MEMBERS_VIEW_CONTROLLER_H_
