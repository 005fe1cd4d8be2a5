/*
 * Draws one file row and swaps its look as the pointer comes and goes. The enter and leave events
 * both go through setHovered(), which alone changes the background and shows or hides the buttons.
 * Clicks on the two buttons are passed to closures that the row's maker sets. Each resize
 * stretches the background and places the buttons again from the right edge.
 */
#include "app/files/BoxDefaultCellView.h"

#include <QLabel>
#include <QPushButton>

#include "app/files/FileLabelLook.h"
#include "app/kit/Accessibility.h"
#include "app/kit/BXKImage.h"
#include "app/kit/Constants.h"
#include "app/kit/Views/LabelTruncation.h"
#include "ui_BoxDefaultCellView.h"

namespace {

// Packed as 0xRRGGBB; setHovered() writes it out as a style sheet colour.
constexpr uint32_t kHoverBackground = 0xEDF8F8;

}  // namespace

BoxDefaultCellView::BoxDefaultCellView(QWidget* parent)
    : BXKTableRowView(parent), ui_(std::make_unique<Ui::box_default_cell>()) {
  ui_->setupUi(this);
  LabelTruncation::install(*ui_->titleLabel);
  LabelTruncation::install(*ui_->usernameLabel);
  ui_->_backgroundView->setAttribute(Qt::WA_StyledBackground);
  // The background covers the whole row, so it has to lie beneath the labels and buttons.
  ui_->_backgroundView->lower();
  ui_->_moreButton->setIcon(BXKImage::named(QStringLiteral("box_more")));
  ui_->_commentButton->setIcon(BXKImage::named(QStringLiteral("box_comment")));
  FileLabelLook::setTextColor(ui_->usernameLabel, fileUserNameColor());
  FileLabelLook::setTextColor(ui_->dateLabel, fileDateColor());
  FileLabelLook::setTextColor(ui_->titleLabel, fileTitleColor());
  // Hover handling leaves this button alone, so it stays hidden unless a caller shows it through
  // shareButton().
  ui_->_shareButton->hide();
  // The row reads as one line, the file first; its labels, read apart from
  // it, were a panel's loose texts: the dates without the files.
  for (QLabel* const label : {ui_->usernameLabel, ui_->dateLabel, ui_->titleLabel}) {
    bxk::setDecorative(*label);
  }
  // Puts the row in its resting look, with both buttons hidden, before the first pointer event.
  setHovered(false);
  connect(ui_->_commentButton, &QPushButton::clicked, this,
          &BoxDefaultCellView::_commentButtonDidClick);
  connect(ui_->_moreButton, &QPushButton::clicked, this, &BoxDefaultCellView::_moreButtonDidClick);
}

BoxDefaultCellView::~BoxDefaultCellView() = default;

QLabel* BoxDefaultCellView::previewImageView() const { return ui_->previewImageView; }
QLabel* BoxDefaultCellView::usernameLabel() const { return ui_->usernameLabel; }
QLabel* BoxDefaultCellView::dateLabel() const { return ui_->dateLabel; }
QLabel* BoxDefaultCellView::titleLabel() const { return ui_->titleLabel; }
QAbstractButton* BoxDefaultCellView::moreButton() const { return ui_->_moreButton; }
QAbstractButton* BoxDefaultCellView::shareButton() const { return ui_->_shareButton; }
QAbstractButton* BoxDefaultCellView::commentButton() const { return ui_->_commentButton; }

void BoxDefaultCellView::_commentButtonDidClick() {
  if (commentButtonClickClosure) commentButtonClickClosure();
}

void BoxDefaultCellView::_moreButtonDidClick() {
  // The button is handed along so that the receiver can open a menu beside it.
  if (moreButtonClickClosure) moreButtonClickClosure(ui_->_moreButton);
}

void BoxDefaultCellView::enterEvent(QEnterEvent* event) {
  BXKTableRowView::enterEvent(event);
  setHovered(true);
}

void BoxDefaultCellView::leaveEvent(QEvent* event) {
  BXKTableRowView::leaveEvent(event);
  setHovered(false);
}

// The background and the name follow the row's width; the buttons keep to
// its right edge.
void BoxDefaultCellView::resizeEvent(QResizeEvent* event) {
  BXKTableRowView::resizeEvent(event);
  ui_->_backgroundView->setGeometry(rect());
  QLabel& title = *ui_->titleLabel;
  // The title keeps its place and width and takes the height left below its top; the max() stops a
  // row shorter than that offset from giving a negative height.
  title.setGeometry(title.x(), title.y(), title.width(), std::max(0, height() - title.y()));
  // Places the buttons from right to left, with 16 to the edge and 6 between them. In a row 300
  // wide with buttons 20 wide, they land at x = 264, 238 and 212. The share button keeps its slot
  // while hidden, being the leftmost.
  int right = width() - 16;
  for (QPushButton* button : {ui_->_moreButton, ui_->_commentButton, ui_->_shareButton}) {
    right -= button->width();
    button->move(right, button->y());
    right -= 6;
  }
}

void BoxDefaultCellView::setHovered(bool hovered) {
  hovered_ = hovered;
  // The number is padded to six hex digits, since a colour with a leading zero would otherwise
  // come out too short. An empty sheet takes the hover colour away again.
  ui_->_backgroundView->setStyleSheet(
      hovered ? QStringLiteral("background: #%1;").arg(kHoverBackground, 6, 16, QLatin1Char('0'))
              : QString());
  ui_->_moreButton->setVisible(hovered);
  ui_->_commentButton->setVisible(hovered);
}
