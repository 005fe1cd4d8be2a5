#include "app/sessions/OpenDMCellView.h"

#include <QVariant>

#include "app/kit/Additions/StringAddition.h"
#include "app/kit/Constants.h"
#include "app/kit/ScreenNotificationCenter.h"
#include "app/kit/Views/LabelTruncation.h"
#include "ui_OpenDMCellView.h"

OpenDMCellView::OpenDMCellView(QWidget* parent) : BXKTableRowView(parent) {}

std::unique_ptr<OpenDMCellView> OpenDMCellView::make() {
  auto row = std::make_unique<OpenDMCellView>();
  Ui::open_dm_cell form;
  form.setupUi(row.get());
  LabelTruncation::install(*form.displayNameLabel);
  LabelTruncation::install(*form.usernameLabel);
  row->avatarImageView_ = form.avatarImageView;
  row->displayNameLabel_ = form.displayNameLabel;
  row->usernameLabel_ = form.usernameLabel;
  row->messageButton_ = form._messageButton;
  row->messageButton_->setText(bxk::literalTitle(qtTrId("S_SESSION_IM_MESSAGES")));
  connect(row->messageButton_, &QPushButton::clicked, row.get(),
          &OpenDMCellView::_messgesButtonDidClick);
  return row;
}

void OpenDMCellView::_messgesButtonDidClick() {
  ScreenNotificationCenter::defaultCenter().post(openDMButtonDidClickNotification(),
                                                 QVariant::fromValue(static_cast<QObject*>(this)));
}
