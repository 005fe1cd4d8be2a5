#include "app/chat/ChatTextCellView.h"

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>
#include <QPalette>
#include <QResizeEvent>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextOption>
#include <algorithm>
#include <cmath>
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
constexpr QChar kCutMarker(0x2026);
constexpr size_t kNamesKept = 256;
// Room past the name's advance for glyphs drawn beyond it (the mark's, say):
// the label clips what it draws to its own rectangle.
constexpr int kInkRoom = 3;

// A sender's name cut for a font and width, kept for the rows that follow:
// a sender's rows come many at a time, and measuring a line of colour emoji
// decodes each glyph's picture. Main thread only.
bxk::DrawnName fittingName(const QString& name, const QFont& font, double width) {
  using Key = std::tuple<QString, QString, double>;
  static std::map<Key, bxk::DrawnName> kept;
  Key key{name, font.key(), width};
  if (const auto found = kept.find(key); found != kept.end()) return found->second;
  if (kept.size() >= kNamesKept) kept.clear();
  bxk::DrawnName part = bxk::fittingPart(name, QFontMetricsF(font), width);
  return kept.emplace(std::move(key), std::move(part)).first->second;
}

// `head` without its last character.
QString withoutLastCharacter(const QString& head) {
  QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, head);
  characters.toEnd();
  return head.left(std::max<qsizetype>(0, characters.toPreviousBoundary()));
}

// The name's text and "…" within `room` when the name does not fit it, or
// the drawn part is cut already; the text alone otherwise.
QString cutWithin(const QString& text, bool cut, const QFontMetricsF& metrics, const QFont& font,
                  double room) {
  const bxk::DrawnName fitting = fittingName(text, font, room);
  if (!fitting.cut && !cut) return text;
  QString head = fitting.text;
  while (!head.isEmpty() && metrics.horizontalAdvance(head + kCutMarker) > room) {
    head = withoutLastCharacter(head);
  }
  return head + kCutMarker;
}

int ceilOf(double width) { return static_cast<int>(std::ceil(width)); }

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

void ChatTextCellView::setNameLabel(BXKAttributedLabel* label) {
  nameLabel_ = label;
  if (label) senderLineStart_ = label->x();
}

void ChatTextCellView::showSenderLine(const QString& name, const QString& time) {
  senderName_ = bxk::shownNameParts(name);
  senderTime_ = time;
  layOutSenderLine();
}

QString ChatTextCellView::senderNameWithin(double room) const {
  const QFont& font = nameLabel_->font();
  const QFontMetricsF metrics(font);
  const QString mark = senderName_.marked ? bxk::lookAlikeMark() : QString();
  const double nameRoom = room - metrics.horizontalAdvance(mark);
  return bxk::isolatedIfReordering(
             cutWithin(senderName_.text, senderName_.cut, metrics, font, nameRoom)) +
         mark;
}

// The time first, whole; the name in what is left after it and the gap.
void ChatTextCellView::layOutSenderLine() {
  if (!nameLabel_) return;
  senderLineWidth_ = std::max(0, width() - senderLineStart_ - kNameRightMargin);
  QFont timeFont = nameLabel_->font();
  timeFont.setPixelSize(kTimeFontSize);
  const int timeWidth = ceilOf(QFontMetricsF(timeFont).horizontalAdvance(senderTime_));
  const int gap = ceilOf(QFontMetricsF(nameLabel_->font()).horizontalAdvance(kNameTimeGap));
  const int room = std::max(0, senderLineWidth_ - timeWidth - gap);
  nameLabel_->setStringValue(senderNameWithin(room - kInkRoom));
  QTextDocument& document = nameLabel_->document();
  QTextOption option = document.defaultTextOption();
  option.setTextDirection(layoutDirection());
  option.setWrapMode(QTextOption::NoWrap);
  document.setDefaultTextOption(option);
  const int nameWidth = std::min(room, ceilOf(document.idealWidth()) + kInkRoom);
  if (timeLabel_) {
    timeLabel_->setFont(timeFont);
    timeLabel_->setText(senderTime_);
    QPalette palette = timeLabel_->palette();
    palette.setColor(QPalette::WindowText, bxk::colorWithHexRGB(kTimeColor));
    timeLabel_->setPalette(palette);
  }
  placeSenderLine(nameWidth, timeWidth, gap);
}

// Left to right from the line's start, or right to left from its end; the
// time's baseline on the name's.
void ChatTextCellView::placeSenderLine(int nameWidth, int timeWidth, int gap) {
  const bool leftToRight = layoutDirection() == Qt::LeftToRight;
  const int lineEnd = senderLineStart_ + senderLineWidth_;
  const int nameX = leftToRight ? senderLineStart_ : lineEnd - nameWidth;
  nameLabel_->setGeometry(nameX, nameLabel_->y(), nameWidth, nameLabel_->height());
  if (!timeLabel_) return;
  const int timeX = leftToRight ? nameX + nameWidth + gap : nameX - gap - timeWidth;
  const QFontMetrics nameMetrics(nameLabel_->font());
  const QFontMetrics timeMetrics(timeLabel_->font());
  timeLabel_->setGeometry(timeX, nameLabel_->y() + nameMetrics.ascent() - timeMetrics.ascent(),
                          timeWidth, timeMetrics.height());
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
  if (senderLineWidth_ >= 0 &&
      std::max(0, width() - senderLineStart_ - kNameRightMargin) != senderLineWidth_) {
    layOutSenderLine();
  }
}

void ChatTextCellView::changeEvent(QEvent* event) {
  BXKTableRowView::changeEvent(event);
  if (event->type() == QEvent::LayoutDirectionChange && senderLineWidth_ >= 0) layOutSenderLine();
}
