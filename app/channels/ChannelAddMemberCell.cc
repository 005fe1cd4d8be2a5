/*
 * Sets up a row from its generated form and turns a click on the invite button into a notification
 * carrying the row itself. The row does not invite anyone: whoever observes the notification reads
 * userID from it, so that field has to be set before the button can be clicked.
 */
#include "app/channels/ChannelAddMemberCell.h"

#include <QPushButton>

#include "app/channels/RoundedCorners.h"
#include "app/kit/Additions/StringAddition.h"
#include "app/kit/Constants.h"
#include "app/kit/ScreenNotificationCenter.h"
#include "app/kit/Views/LabelTruncation.h"
#include "ui_ChannelAddMemberCell.h"

ChannelAddMemberCell::ChannelAddMemberCell(QWidget* parent)
    : BXKTableRowView(parent), ui_(std::make_unique<Ui::channel_add_member_cell>()) {
  ui_->setupUi(this);
  LabelTruncation::install(*ui_->nameLabel);
  LabelTruncation::install(*ui_->usernameLabel);
  ui_->_inviteButton->setText(bxk::literalTitle(qtTrId("S_CHAT_BUTTON_TITLE_INVITE")));
  RoundedCorners::apply(*ui_->avatarImageView, smallCornerRadius());
  connect(ui_->_inviteButton, &QPushButton::clicked, this,
          &ChannelAddMemberCell::_inviteButtonDidClick);
}

// Defined here, where the generated form is a complete type, as the unique_ptr needs for deleting
// it.
ChannelAddMemberCell::~ChannelAddMemberCell() = default;

QLabel* ChannelAddMemberCell::avatarImageView() const { return ui_->avatarImageView; }
QLabel* ChannelAddMemberCell::nameLabel() const { return ui_->nameLabel; }
QLabel* ChannelAddMemberCell::usernameLabel() const { return ui_->usernameLabel; }
QPushButton* ChannelAddMemberCell::inviteButton() const { return ui_->_inviteButton; }

void ChannelAddMemberCell::_inviteButtonDidClick() {
  // Wrapped as a plain QObject pointer, the type the observer asks the variant for before casting
  // back to the row.
  ScreenNotificationCenter::defaultCenter().post(channelInviteButtonDidClickNotification(),
                                                 QVariant::fromValue<QObject*>(this));
}
