/*
 * Draws a member row whose message and call buttons appear only while the row is hovered, current
 * or holding the keyboard focus. Pointer, focus and current-row changes all end in showButtons,
 * which works out the look afresh from the present state. Whether a button can act is a separate
 * matter, kept in its enabled flag by setLook and read by actingButtons. An event filter on both
 * buttons handles Tab and Enter, so the keyboard can walk through the row and leave the table.
 */
#include "app/channels/ChannelMembersCell.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <algorithm>

#include "app/channels/RoundedCorners.h"
#include "app/kit/Additions/ColorAddition.h"
#include "app/kit/BXKImage.h"
#include "app/kit/Constants.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/kit/Views/LabelTruncation.h"
#include "ui_ChannelMembersCell.h"

namespace {

constexpr uint32_t kHoveredMemberColor = 0xEDF8F8;

// Blanks and disables the button instead of calling setVisible, because showButtons sets the
// visibility of both buttons and would bring a hidden one back at the next hover.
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

// Climbs through all the ancestors, since a row need not be a direct child of its table. Null
// while the row is in no table.
BXKTableView* tableOf(QWidget& row) {
  for (QWidget* outer = row.parentWidget(); outer; outer = outer->parentWidget()) {
    if (auto* const table = qobject_cast<BXKTableView*>(outer)) return table;
  }
  return nullptr;
}

// Where Tab goes from `table` when it leaves the table and all inside it.
QWidget* tabStopAfter(QWidget& table) {
  // The focus chain is a ring, so the walk ends when it comes back to the table. Widgets inside
  // the table and in other windows are passed over, and null means that no other widget can take
  // the focus.
  for (QWidget* next = table.nextInFocusChain(); next != &table; next = next->nextInFocusChain()) {
    if (table.isAncestorOf(next) || next->window() != table.window()) continue;
    if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled()) {
      return next;
    }
  }
  return nullptr;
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
  // TabFocus lets the keyboard reach the buttons while a mouse click leaves the focus where it is.
  // The filter sees their keys before they do.
  for (QPushButton* const button : {ui_->messageButton, ui_->makeCallButton}) {
    button->setFocusPolicy(Qt::TabFocus);
    button->installEventFilter(this);
  }
  // Shown only while hovered or under the keyboard. Qt repaints a row
  // whenever a child of it does, so hiding them at every paint would hide a
  // button under the pointer.
  showButtons();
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
  // Inset by kMargin on the left and the right, so the hover colour stops short of the row's
  // edges.
  ui_->backView->setGeometry(rect().adjusted(kMargin, 0, -kMargin, 0));
}

void ChannelMembersCell::enterEvent(QEnterEvent* event) {
  BXKTableRowView::enterEvent(event);
  hovered_ = true;
  showButtons();
}

void ChannelMembersCell::leaveEvent(QEvent* event) {
  BXKTableRowView::leaveEvent(event);
  hovered_ = false;
  showButtons();
}

void ChannelMembersCell::setCurrent(bool current) {
  BXKTableRowView::setCurrent(current);
  showButtons();
}

bool ChannelMembersCell::eventFilter(QObject* watched, QEvent* event) {
  auto* const button = qobject_cast<QPushButton*>(watched);
  if (!button) return BXKTableRowView::eventFilter(watched, event);
  // Focus entering or leaving a button can change whether the row shows them. The event is not
  // consumed, so the button still handles it.
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) showButtons();
  if (event->type() != QEvent::KeyPress) return false;
  switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // Both keys are consumed even if no target is found; otherwise Qt would move the focus a
      // second time along its own chain.
      tabFrom(*button, static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      button->click();
      return true;
    default:
      return false;
  }
}

// False when both buttons are disabled, which tells the caller that the focus has not moved.
bool ChannelMembersCell::focusFirstButton() {
  const std::vector<QPushButton*> buttons = actingButtons();
  if (buttons.empty()) return false;
  buttons.front()->setFocus(Qt::TabFocusReason);
  return true;
}

// The order here, message before call, is also the order in which Tab visits them.
std::vector<QPushButton*> ChannelMembersCell::actingButtons() const {
  std::vector<QPushButton*> buttons;
  for (QPushButton* const button : {ui_->messageButton, ui_->makeCallButton}) {
    if (button->isEnabled()) buttons.push_back(button);
  }
  return buttons;
}

// With both buttons enabled, Tab goes from message to call and then to the first stop after the
// table; Backtab goes from call to message and then to the table itself. With only one enabled,
// either key leaves the row at once.
void ChannelMembersCell::tabFrom(QPushButton& button, bool forward) {
  const std::vector<QPushButton*> buttons = actingButtons();
  // A button that is not among the enabled ones gives end(), and the focus then leaves the row in
  // either direction.
  const auto at = std::find(buttons.begin(), buttons.end(), &button);
  if (forward && at != buttons.end() && at + 1 != buttons.end()) {
    (*(at + 1))->setFocus(Qt::TabFocusReason);
    return;
  }
  if (!forward && at != buttons.end() && at != buttons.begin()) {
    (*(at - 1))->setFocus(Qt::BacktabFocusReason);
    return;
  }
  BXKTableView* const table = tableOf(*this);
  if (!table) return;
  QWidget* const next = forward ? tabStopAfter(*table) : table;
  if (next) next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void ChannelMembersCell::_messageButtonDidClick() { makeChatClosure(); }

void ChannelMembersCell::_makeCallButtonDidClick() { makeCallClosure(); }

void ChannelMembersCell::showButtons() {
  const QWidget* const focused = QApplication::focusWidget();
  // The focus test keeps the buttons up when the pointer leaves while one of them has the focus;
  // hiding a focused widget would make it lose the focus.
  const bool shown = hovered_ || isCurrent() || (focused && isAncestorOf(focused));
  setFill(*ui_->backView,
          shown ? bxk::colorWithHexRGB(kHoveredMemberColor) : QColor(Qt::transparent));
  ui_->messageButton->setVisible(shown);
  ui_->makeCallButton->setVisible(shown);
}
