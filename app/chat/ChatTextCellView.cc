#include "app/chat/ChatTextCellView.h"

#include <QResizeEvent>
#include <utility>

#include "app/chat/BXKAttributedLabel.h"
#include "app/chat/BXKChatData.h"
#include "app/kit/Constants.h"
#include "app/sessions/SessionRowLook.h"

namespace {

constexpr int kNameRightMargin = 20;

}  // namespace

ChatTextCellView::ChatTextCellView(QWidget* parent) : BXKTableRowView(parent) {}

// A row that leaves the view lets its content view go with the cell.
ChatTextCellView::~ChatTextCellView() {
  if (chatData_ && contentView_ && contentView_->parentWidget() == this) chatData_->releaseView();
  prepareForReuse();
}

void ChatTextCellView::setChatData(std::shared_ptr<BXKChatData> chatData) {
  if (chatData && chatData->view()) {
    if (contentView_ != chatData->view()) prepareForReuse();
    contentView_ = chatData->view();
    contentView_->setParent(this);
    contentView_->show();
  }
  chatData_ = std::move(chatData);
}

void ChatTextCellView::prepareForReuse() {
  // Only while this cell still holds it: a later cell may have taken it.
  if (contentView_ && contentView_->parentWidget() == this) contentView_->setParent(nullptr);
  contentView_ = nullptr;
}

void ChatTextCellView::paintEvent(QPaintEvent* event) {
  BXKTableRowView::paintEvent(event);
  session_row_look::setCornerRadius(avatarImageView_, largeCornerRadius());
}

void ChatTextCellView::resizeEvent(QResizeEvent* event) {
  BXKTableRowView::resizeEvent(event);
  if (nameLabel_) {
    nameLabel_->resize(std::max(0, width() - nameLabel_->x() - kNameRightMargin),
                       nameLabel_->height());
  }
}
