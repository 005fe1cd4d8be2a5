/*
 * Builds the outlined row that invites the user to add a member, styling its box and its title
 * once, in the constructor, with the accent colour.
 */
#include "app/channels/ChannelMembersForAddCell.h"

#include <QLabel>

#include "app/kit/Constants.h"
#include "ui_ChannelMembersForAddCell.h"

ChannelMembersForAddCell::ChannelMembersForAddCell(QWidget* parent)
    : BXKTableRowView(parent), ui_(std::make_unique<Ui::channel_member_for_add_cell>()) {
  // Creates the child widgets, so it has to come before the lines that style them.
  ui_->setupUi(this);
  // By name, so that the border stays on the box and off the title inside it.
  ui_->_backView->setAttribute(Qt::WA_StyledBackground);
  ui_->_backView->setStyleSheet(
      QStringLiteral("#_backView { border: 1px solid %1; border-radius: %2px; }")
          .arg(accentColor().name())
          .arg(largeCornerRadius()));
  ui_->titleLabel->setStyleSheet(
      QStringLiteral("color: %1; font-size: 14px;").arg(accentColor().name()));
  // The channel wording is a default; the member list sets the title again to suit a group.
  ui_->titleLabel->setText(qtTrId("S_CHANNEL_ADD_MEMBER"));
}

ChannelMembersForAddCell::~ChannelMembersForAddCell() = default;

QWidget* ChannelMembersForAddCell::backView() const { return ui_->_backView; }

QLabel* ChannelMembersForAddCell::titleLabel() const { return ui_->titleLabel; }
