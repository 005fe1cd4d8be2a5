#include "app/channels/ChannelMembersCell.h"

#include <QPushButton>

#include "app/channels/RoundedCorners.h"
#include "app/kit/Additions/ColorAddition.h"
#include "app/kit/BXKImage.h"
#include "app/kit/Constants.h"
#include "app/kit/Views/LabelTruncation.h"
#include "ui_ChannelMembersCell.h"

namespace {

constexpr uint32_t kHoveredMemberColor = 0xEDF8F8;

void setLook(QPushButton& button, bool hide, const QString& image) {
  if (hide) {
    button.setIcon(QIcon());
    button.setText(QString());
  } else {
    button.setIcon(QIcon(BXKImage::named(image)));
    button.setText(QStringLiteral("  "));
  }
  // A blank button would still run its action; the own row must not.
  button.setEnabled(!hide);
}

void setFill(QWidget& view, const QColor& color) {
  QPalette palette = view.palette();
  palette.setColor(QPalette::Window, color);
  view.setPalette(palette);
}

}  // namespace

ChannelMembersCell::ChannelMembersCell(QWidget* parent)
    : BXKTableRowView(parent), ui_(std::make_unique<Ui::channel_member_cell>()) {
  ui_->setupUi(this);
  LabelTruncation::install(*ui_->nameLabel);
  LabelTruncation::install(*ui_->usernameLabel);
  // Set, not inherited: inside the table it would be the viewport's base.
  ui_->backView->setBackgroundRole(QPalette::Window);
  ui_->backView->setAutoFillBackground(true);
  setFill(*ui_->backView, Qt::transparent);
  RoundedCorners::apply(*ui_->avatarImageView, smallCornerRadius());
  connect(ui_->messageButton, &QPushButton::clicked, this,
          &ChannelMembersCell::_messageButtonDidClick);
  connect(ui_->makeCallButton, &QPushButton::clicked, this,
          &ChannelMembersCell::_makeCallButtonDidClick);
  // Shown only while hovered. Qt repaints a row whenever a child of it does,
  // so hiding them at every paint would hide a button under the pointer.
  showButtons(false);
}

ChannelMembersCell::~ChannelMembersCell() = default;

BXKUserStatusView* ChannelMembersCell::userStatusView() const { return ui_->userStatusView; }
QLabel* ChannelMembersCell::avatarImageView() const { return ui_->avatarImageView; }
QLabel* ChannelMembersCell::nameLabel() const { return ui_->nameLabel; }
QLabel* ChannelMembersCell::usernameLabel() const { return ui_->usernameLabel; }
QPushButton* ChannelMembersCell::messageButton() const { return ui_->messageButton; }
QPushButton* ChannelMembersCell::makeCallButton() const { return ui_->makeCallButton; }
QWidget* ChannelMembersCell::backView() const { return ui_->backView; }

void ChannelMembersCell::hideMessageButton(bool hide) {
  setLook(*ui_->messageButton, hide, QStringLiteral("ico_member_message_button"));
}

void ChannelMembersCell::hideCallButton(bool hide) {
  setLook(*ui_->makeCallButton, hide, QStringLiteral("ico_make_call_green_button"));
}

void ChannelMembersCell::resizeEvent(QResizeEvent* event) {
  BXKTableRowView::resizeEvent(event);
  ui_->backView->setGeometry(rect().adjusted(kMargin, 0, -kMargin, 0));
}

void ChannelMembersCell::enterEvent(QEnterEvent* event) {
  BXKTableRowView::enterEvent(event);
  setFill(*ui_->backView, bxk::colorWithHexRGB(kHoveredMemberColor));
  showButtons(true);
}

void ChannelMembersCell::leaveEvent(QEvent* event) {
  BXKTableRowView::leaveEvent(event);
  setFill(*ui_->backView, Qt::transparent);
  showButtons(false);
}

void ChannelMembersCell::_messageButtonDidClick() { makeChatClosure(); }

void ChannelMembersCell::_makeCallButtonDidClick() { makeCallClosure(); }

void ChannelMembersCell::showButtons(bool show) {
  ui_->messageButton->setVisible(show);
  ui_->makeCallButton->setVisible(show);
}
