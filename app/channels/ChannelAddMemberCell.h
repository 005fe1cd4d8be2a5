#ifndef BRIXO_APP_CHANNELS_CHANNEL_ADD_MEMBER_CELL_H_
#define BRIXO_APP_CHANNELS_CHANNEL_ADD_MEMBER_CELL_H_

#include <QString>
#include <memory>

#include "app/kit/Views/BXKTableRowView.h"

namespace Ui {
class channel_add_member_cell;
}
class QLabel;
class QPushButton;

// A team member on the add-member screen. Its Invite button is announced to
// every open add-member screen, with the row as the notification's object.
class ChannelAddMemberCell : public BXKTableRowView {
  Q_OBJECT

 public:
  explicit ChannelAddMemberCell(QWidget* parent = nullptr);
  ~ChannelAddMemberCell() override;

  QString userID;

  QLabel* avatarImageView() const;
  QLabel* nameLabel() const;
  QLabel* usernameLabel() const;
  QPushButton* inviteButton() const;

  void _inviteButtonDidClick();

 private:
  std::unique_ptr<Ui::channel_add_member_cell> ui_;
};

#endif  // BRIXO_APP_CHANNELS_CHANNEL_ADD_MEMBER_CELL_H_
