/*
 * Watches the table's events and turns key presses into steps over the links of its current row.
 * `eventFilter` first drops the position if the row changed or the focus went elsewhere in the
 * window, then `keyPressed` collects the links afresh and `moveTo` marks one. `at_` and `marked_`
 * hold the current stop and are reset together in `leave`.
 */
#include "app/chat/MessageLinkKeys.h"

#include <QAccessible>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <algorithm>

#include "app/chat/BXKAttributedLabel.h"
#include "app/kit/Views/BXKTableView.h"

namespace {

bool windowLeft(const QFocusEvent& event) {
  return event.reason() == Qt::ActiveWindowFocusReason || event.reason() == Qt::PopupFocusReason;
}

}  // namespace

MessageLinkKeys::MessageLinkKeys(BXKTableView& table) : QObject(&table), table_(table) {
  table_.installEventFilter(this);
  // Back from a question or menu, a screen reader hears the link again.
  table_.setKeyboardPart([self = QPointer(this)]() -> QAccessibleInterface* {
    if (!self || self->at_ < 0 || !self->marked_) return nullptr;
    QAccessibleInterface* const label = QAccessible::queryAccessibleInterface(self->marked_);
    return label ? label->child(self->marked_->keyboardLink()) : nullptr;
  });
}

std::vector<MessageLinkKeys::Stop> MessageLinkKeys::stops() const {
  std::vector<Stop> found;
  BXKTableRowView* const row = table_.rowViewAtRow(table_.currentRow(), false);
  if (!row) return found;
  for (BXKAttributedLabel* const label : row->findChildren<BXKAttributedLabel*>()) {
    // Asks about visibility within the row, so a hidden parent of the row itself does not drop its
    // links.
    if (!label->isVisibleTo(row)) continue;
    const int count = label->hyperlinkCount();
    for (int link = 0; link < count; ++link) found.push_back({label, link});
  }
  return found;
}

bool MessageLinkKeys::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &table_) return QObject::eventFilter(watched, event);
  // A question or menu over the window comes back to the link.
  if (event->type() == QEvent::FocusOut && !windowLeft(static_cast<QFocusEvent&>(*event))) leave();
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  const auto* const key = static_cast<QKeyEvent*>(event);
  // The list moved to another row since: its links start afresh.
  if (table_.currentRow() != row_) leave();
  row_ = table_.currentRow();
  return keyPressed(key->key(), key->modifiers());
}

bool MessageLinkKeys::keyPressed(int key, Qt::KeyboardModifiers modifiers) {
  // Shift comes with Backtab and the keypad flag with keypad keys; with any other modifier the key
  // goes on to the table.
  if ((modifiers & ~(Qt::ShiftModifier | Qt::KeypadModifier)) != Qt::NoModifier) return false;
  const std::vector<Stop> here = stops();
  // -1 without links, so Tab and the arrows then fall through to the table.
  const int last = static_cast<int>(here.size()) - 1;
  switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Right:
      if (at_ < last) {
        moveTo(at_ + 1, here);
        return true;
      }
      // Past the last link Tab leaves the list; Right stays.
      if (key == Qt::Key_Tab) leave();
      return key == Qt::Key_Right && last >= 0;
    case Qt::Key_Backtab:
    case Qt::Key_Left:
      // On the message itself Left is swallowed if there are links, while Backtab leaves the list.
      if (at_ < 0) return key == Qt::Key_Left && last >= 0;
      // The row may have fewer links than before: at 4 with `last` 1 this gives min(4, 2) - 1 = 1,
      // the last link.
      moveTo(std::min(at_, last + 1) - 1, here);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // The label is held weakly and may be gone; the key then goes to the table.
      if (at_ < 0 || at_ > last || !here[static_cast<size_t>(at_)].label) return false;
      here[static_cast<size_t>(at_)].label->openKeyboardLink();
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      // The list moves to another message.
      leave();
      return false;
    default:
      return false;
  }
}

void MessageLinkKeys::moveTo(int at, const std::vector<Stop>& stops) {
  // Must come before `at_` is set, since it resets it to -1 and unmarks the old label.
  leave();
  at_ = at;
  if (at >= 0) {
    marked_ = stops[static_cast<size_t>(at)].label;
    if (marked_) marked_->setKeyboardLink(stops[static_cast<size_t>(at)].link);
    return;
  }
  // Back on the message itself: a screen reader reads it again.
  BXKTableRowView* const row = table_.rowViewAtRow(table_.currentRow(), false);
  if (row && QAccessible::isActive()) {
    QAccessibleEvent focus(row, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
  }
}

void MessageLinkKeys::leave() {
  at_ = -1;
  if (marked_) marked_->setKeyboardLink(-1);
  marked_ = nullptr;
}
