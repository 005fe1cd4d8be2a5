#include "app/chat/ChatTextCellView.h"

#include <QFont>
#include <QFontMetricsF>
#include <QResizeEvent>
#include <map>
#include <tuple>
#include <utility>

#include "app/chat/BXKAttributedLabel.h"
#include "app/chat/BXKChatData.h"
#include "app/kit/Additions/ColorAddition.h"
#include "app/kit/Additions/StringAddition.h"
#include "app/kit/Constants.h"
#include "app/sessions/SessionRowLook.h"

namespace {

constexpr int kNameRightMargin = 20;
constexpr QRgb kTimeColor = 0xB2B2B2;
constexpr int kTimeFontSize = 12;
const QString kNameTimeGap = QStringLiteral("   ");
constexpr size_t kNamesKept = 256;

// A sender's name cut for a label's font and width, kept for the rows that
// follow: a sender's rows come many at a time, and measuring a line of
// colour emoji decodes each glyph's picture. Main thread only.
bxk::DrawnName fittingName(const QString& name, const QFont& font, int width) {
  using Key = std::tuple<QString, QString, int>;
  static std::map<Key, bxk::DrawnName> kept;
  Key key{name, font.key(), width};
  if (const auto found = kept.find(key); found != kept.end()) return found->second;
  if (kept.size() >= kNamesKept) kept.clear();
  bxk::DrawnName part = bxk::fittingPart(name, QFontMetricsF(font), width);
  return kept.emplace(std::move(key), std::move(part)).first->second;
}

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

void ChatTextCellView::showSenderLine(const QString& name, const QString& time) {
  senderName_ = name;
  senderTime_ = time;
  layOutSenderLine();
}

void ChatTextCellView::layOutSenderLine() {
  if (!nameLabel_) return;
  senderLineWidth_ = nameLabel_->width();
  const bxk::DrawnName part = fittingName(senderName_, nameLabel_->font(), senderLineWidth_);
  const QString name = part.cut ? part.text + QChar(0x2026) : part.text;
  nameLabel_->setStringValue(name + kNameTimeGap + senderTime_);
  const BXKRange timeRange{name.size() + kNameTimeGap.size(), senderTime_.size()};
  QFont small = nameLabel_->font();
  small.setPixelSize(kTimeFontSize);
  nameLabel_->setTextColor(bxk::colorWithHexRGB(kTimeColor), timeRange);
  nameLabel_->setFont(small, timeRange);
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
    if (senderLineWidth_ >= 0 && nameLabel_->width() != senderLineWidth_) layOutSenderLine();
  }
}
