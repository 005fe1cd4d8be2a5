#include "app/sessions/SessionUnreadBadge.h"

#include "app/kit/Additions/ColorAddition.h"
#include "app/sessions/SessionRowLook.h"

namespace {
constexpr uint32_t kBadgeColor = 0xFF6C60;
}  // namespace

void SessionUnreadBadge::setLabel(QLabel* label) {
  label_ = label;
  applyLook();
}

void SessionUnreadBadge::setBackground(QWidget* background) {
  background_ = background;
  applyLook();
}

void SessionUnreadBadge::setCount(uint64_t count) {
  const bool shown = count > 0;
  if (label_) {
    label_->setText(shown ? QString::number(count) : QString());
    label_->setAccessibleName(shown ? qtTrId("S_ACCESSIBLE_UNREAD").arg(count) : QString());
    label_->setVisible(shown);
  }
  if (background_) background_->setVisible(shown);
}

void SessionUnreadBadge::applyLook() {
  session_row_look::setTextColor(label_, Qt::white);
  session_row_look::setPillColor(background_, bxk::colorWithHexRGB(kBadgeColor));
}
