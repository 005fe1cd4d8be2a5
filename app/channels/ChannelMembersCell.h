#ifndef BRIXO_APP_CHANNELS_CHANNEL_MEMBERS_CELL_H_
#define BRIXO_APP_CHANNELS_CHANNEL_MEMBERS_CELL_H_

#include <functional>
#include <memory>
#include <vector>

#include "app/kit/Views/BXKTableRowView.h"

namespace Ui {
class channel_member_cell;
}
class BXKUserStatusView;
class QLabel;
class QPushButton;

// A member's row: presence dot, avatar, display name and "@" user name, in
// a box 5 px in from both sides of the table. Hovering the row, the keyboard
// on it or in one of its buttons colours the box and shows the message and
// call buttons. Tab walks the buttons that act, then leaves the table;
// Shift+Tab goes back to the table; Return and Space press the button.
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
  // Gives the keyboard to the first button that acts; false when none does.
  bool focusFirstButton();
  void setCurrent(bool current) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _messageButtonDidClick();
  void _makeCallButtonDidClick();
  void showButtons();
  // The buttons that act, in Tab order.
  std::vector<QPushButton*> actingButtons() const;
  // Moves the keyboard on from `button` as Tab (`forward`) or Shift+Tab does.
  void tabFrom(QPushButton& button, bool forward);

  std::unique_ptr<Ui::channel_member_cell> ui_;
  bool hovered_ = false;
};

#endif  // BRIXO_APP_CHANNELS_CHANNEL_MEMBERS_CELL_H_
