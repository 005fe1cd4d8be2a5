/*
 * Watches the whole application for requests for a menu on line edits, text edits and plain text
 * edits, and opens the field's standard menu through InWindowMenu. Shift+F10 becomes a keyboard
 * context-menu event sent to the field, which passes through this same filter again and so takes
 * the path of the Menu key. A field whose context menu policy is not the default keeps its own
 * handling.
 */
#include "app/kit/TextFieldMenus.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QWidget>
#include <memory>

#include "app/kit/InWindowMenu.h"
#include "app/kit/Views/BXKTextView.h"

namespace {

bool isTextField(const QWidget* widget) {
  return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
         qobject_cast<const QPlainTextEdit*>(widget);
}

// The text field `watched` is, or whose text area it is; null for anything
// else.
QWidget* textFieldOf(QObject* watched) {
  // The filter sees objects that are no widgets too, for which the cast below would be wrong.
  if (!watched->isWidgetType()) return nullptr;
  auto* const widget = static_cast<QWidget*>(watched);
  if (isTextField(widget)) return widget;
  // Mouse events of a scroll area arrive at its viewport, so the area behind it is the field.
  auto* const area = qobject_cast<QAbstractScrollArea*>(widget->parentWidget());
  return area && area->viewport() == widget && isTextField(area) ? area : nullptr;
}

bool asksForMenu(const QKeyEvent& key) {
  return key.key() == Qt::Key_F10 && key.modifiers() == Qt::ShiftModifier;
}

}  // namespace

TextFieldMenus::TextFieldMenus() { QCoreApplication::instance()->installEventFilter(this); }

TextFieldMenus::~TextFieldMenus() {
  if (QCoreApplication* const app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool TextFieldMenus::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::ContextMenu && type != QEvent::KeyPress) return false;
  QWidget* const field = textFieldOf(watched);
  if (!field || field->contextMenuPolicy() != Qt::DefaultContextMenu) return false;
  if (type == QEvent::KeyPress) {
    if (field != watched || !asksForMenu(static_cast<const QKeyEvent&>(*event))) return false;
    const QPoint caret = field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent ask(QContextMenuEvent::Keyboard, caret, field->mapToGlobal(caret),
                          Qt::ShiftModifier);
    // Delivered before the call returns, so `ask` can live on the stack.
    QApplication::sendEvent(field, &ask);
    return true;
  }
  // The message input opens its own, its entries counted as the user's edits.
  if (qobject_cast<BXKTextView*>(field)) return false;
  const auto& asked = static_cast<QContextMenuEvent&>(*event);
  openMenu(*field, asked);
  event->accept();
  return true;
}

void TextFieldMenus::openMenu(QWidget& field, const QContextMenuEvent& event) {
  std::unique_ptr<QMenu> menu;
  if (auto* const line = qobject_cast<QLineEdit*>(&field)) {
    menu.reset(line->createStandardContextMenu());
  } else if (auto* const text = qobject_cast<QTextEdit*>(&field)) {
    // At a link's place in the text, the menu offers to copy its address.
    const QPoint inText =
        text->viewport()->mapFromGlobal(event.globalPos()) +
        QPoint(text->horizontalScrollBar()->value(), text->verticalScrollBar()->value());
    // The position is one in the document: with the text scrolled down by 200, a click 30 below
    // the viewport's top asks for 230.
    menu.reset(text->createStandardContextMenu(inText));
  } else {
    // Only the three kinds isTextField() knows get here, so the cast cannot give null; a kind
    // added there needs a branch here.
    menu.reset(qobject_cast<QPlainTextEdit*>(&field)->createStandardContextMenu());
  }
  InWindowMenu::openForContext(std::move(menu), field, event);
}
