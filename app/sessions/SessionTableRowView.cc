#include "app/sessions/SessionTableRowView.h"

#include <QPalette>
#include <QResizeEvent>

#include "app/kit/Accessibility.h"
#include "app/kit/Additions/ColorAddition.h"
#include "app/kit/BXKImage.h"
#include "app/kit/Views/BXKButton.h"
#include "cocoa/BXCTypes.h"

namespace {
constexpr uint32_t kHoveredColor = 0xE2E7EE;
constexpr uint32_t kSelectedColor = 0xD9DFE8;
// Vertically centred in a 36 px row.
const QRect kCloseButtonFrame(223, 13, 10, 10);
}  // namespace

SessionTableRowView::SessionTableRowView(QWidget* parent)
    : BXKTableRowView(parent),
      backgroundView_(new QWidget(this)),
      closeButton_(new BXKButton(backgroundView_)) {
  // Not inherited: inside a scroll area it would be the viewport's white base.
  backgroundView_->setBackgroundRole(QPalette::Window);
  backgroundView_->setAutoFillBackground(true);
  backgroundView_->hide();
  backgroundView_->lower();
  closeButton_->setImage(BXKImage::named(QStringLiteral("session_close_normal")));
  closeButton_->setImage(BXKImage::named(QStringLiteral("session_close_hover")),
                         BXKControlStateHovered);
  closeButton_->setImage(BXKImage::named(QStringLiteral("session_close_pressed")),
                         BXKControlStateHighlighted);
  closeButton_->setGeometry(kCloseButtonFrame);
  closeButton_->hide();
  closeButton_->addTarget([this] { closeButtonClick(); });
  bxk::setToolTip(*closeButton_, qtTrId("S_TOOLTIP_CLOSE"));
}

void SessionTableRowView::setSelected(bool selected) {
  if (selected) {
    setBackgroundColor(bxk::colorWithHexRGB(kSelectedColor));
    backgroundView_->show();
  } else {
    backgroundView_->hide();
  }
  BXKTableRowView::setSelected(selected);
}

// Another conversation comes: the last one's close action must not follow.
void SessionTableRowView::prepareForReuse() {
  hideSelectedBackView();
  sessionID_.reset();
  closeSession_ = [](const QString&, BXCChannelType) {};
}

void SessionTableRowView::hideSelectedBackView() {
  if (!isSelected()) backgroundView_->hide();
  closeButton_->hide();
}

void SessionTableRowView::enterEvent(QEnterEvent* event) {
  BXKTableRowView::enterEvent(event);
  if (!isSelected()) {
    setBackgroundColor(bxk::colorWithHexRGB(kHoveredColor));
    backgroundView_->show();
  }
  if (sessionType_ != BXCChannelTypeChannel) closeButton_->show();
}

void SessionTableRowView::leaveEvent(QEvent* event) {
  BXKTableRowView::leaveEvent(event);
  hideSelectedBackView();
}

void SessionTableRowView::resizeEvent(QResizeEvent* event) {
  BXKTableRowView::resizeEvent(event);
  backgroundView_->setGeometry(rect());
}

void SessionTableRowView::paintEvent(QPaintEvent* event) {
  BXKTableRowView::paintEvent(event);
  sessionType_ = rowSessionType();
}

void SessionTableRowView::setBackgroundColor(const QColor& color) {
  QPalette palette = backgroundView_->palette();
  palette.setColor(QPalette::Window, color);
  backgroundView_->setPalette(palette);
}

// Before the row is filled and drawn there is nothing to report.
void SessionTableRowView::closeButtonClick() {
  if (!sessionID_ || !sessionType_) return;
  closeSession_(*sessionID_, *sessionType_);
}
