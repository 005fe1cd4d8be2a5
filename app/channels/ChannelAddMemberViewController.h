#ifndef BRIXO_APP_CHANNELS_CHANNEL_ADD_MEMBER_VIEW_CONTROLLER_H_
#define BRIXO_APP_CHANNELS_CHANNEL_ADD_MEMBER_VIEW_CONTROLLER_H_

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/kit/ScreenNotificationCenter.h"
#include "app/kit/ViewController/ViewController.h"
#include "app/kit/Views/BXKTableViewDataSource.h"
#include "cocoa/BXCConversationListReader.h"

namespace Ui {
class ChannelAddMemberViewController;
}
class BXCChannel;
class BXCUser;

// Lists the active team members outside one channel or group, narrows them
// by a search text and invites one per click of a row's Invite button.
class ChannelAddMemberViewController : public ViewController, public BXKTableViewDataSource {
  Q_OBJECT

 public:
  const QString kAddMemberCellIdentifier = QStringLiteral("channel_add_member_cell");

  ChannelAddMemberViewController();
  ~ChannelAddMemberViewController() override;

  // Set by the member list before the view loads.
  QString channelID;

  void viewDidLoad() override;
  void viewWillAppear() override;

  int numberOfRows(BXKTableView& tableView) override;
  std::unique_ptr<BXKTableRowView> rowView(BXKTableView& tableView, int row) override;
  int heightOfRow(BXKTableView& tableView, int row) override;

  // Reads the team and the channel again, off the GUI thread.
  void _setupDataSource();
  // Whether the newest read is still to land.
  bool readOnItsWay() const { return shownRead_ != reads_; }
  void controlTextDidChange();
  void _inviteButtonDidClick(const Notification& notification);
  void _cancelButtonDidClick();

 protected:
  void setupUi(QWidget* root) override;

 private:
  using Users = std::vector<std::shared_ptr<BXCUser>>;

  void _setupApperance();
  void showOutside(BXCConversationListReader::ChannelContents contents);

  std::unique_ptr<Ui::ChannelAddMemberViewController> ui_;
  std::shared_ptr<BXCChannel> _channel;
  Users _usersNotInChannel;
  Users _usersDataSource;
  ScreenNotificationCenter::Token inviteObserver_;
  uint64_t reads_ = 0;
  uint64_t shownRead_ = 0;
};

#endif  // BRIXO_APP_CHANNELS_CHANNEL_ADD_MEMBER_VIEW_CONTROLLER_H_
