#ifndef BRIXO_APP_CHANNELS_CHANNEL_MEMBERS_CELL_H_
#define BRIXO_APP_CHANNELS_CHANNEL_MEMBERS_CELL_H_

#include <functional>
#include <memory>

#include "app/kit/Views/BXKTableRowView.h"

namespace Ui {
class channel_member_cell;
}
class BXKUserStatusView;
class QLabel;
class QPushButton;

// A member's row: presence dot, avatar, display name and "@" user name, in
// a box 5 px in from both sides of the table. Hovering the row colours the
// box and shows the message and call buttons.
class ChannelMembersCell : public BXKTableRowView {
  Q_OBJECT

 public:
  explicit ChannelMembersCell(QWidget* parent = nullptr);
  ~ChannelMembersCell() override;

  static constexpr int kMargin = 5;

  std::function<void()> makeChatClosure = [] {};
  std::function<void()> makeCallClosure = [] {};

  BXKUserStatusView* userStatusView() const;
  QLabel* avatarImageView() const;
  QLabel* nameLabel() const;
  QLabel* usernameLabel() const;
  QPushButton* messageButton() const;
  QPushButton* makeCallButton() const;
  // The coloured box inside the row's margins.
  QWidget* backView() const;

  // A hidden button has no image and no title and takes no clicks; these set
  // only the look, hovering shows and hides the buttons.
  void hideMessageButton(bool hide);
  void hideCallButton(bool hide);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void _messageButtonDidClick();
  void _makeCallButtonDidClick();
  void showButtons(bool show);

  std::unique_ptr<Ui::channel_member_cell> ui_;
};

#endif  // BRIXO_APP_CHANNELS_CHANNEL_MEMBERS_CELL_H_
