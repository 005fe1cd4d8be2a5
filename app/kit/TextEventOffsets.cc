/*
 * Rewrites the text positions of accessibility events from UTF-16 units to characters, for widgets
 * whose accessible interface is one of the kit's two text classes. The interface is found through
 * the event, its current text serves to convert each index, and a new event of the same kind goes
 * to the caller's callback before the call returns. An event of another kind or widget is left to
 * the caller, told by the false result.
 */
#include "app/kit/TextEventOffsets.h"

#include <QAccessible>

#include "app/kit/Views/BXKLineEditAccessible.h"
#include "app/kit/Views/BXKTextViewAccessible.h"
#include "app/kit/Views/CharacterOffsets.h"

namespace {

bool countsCharacters(QAccessibleInterface* face) {
  return dynamic_cast<BXKTextViewAccessible*>(face) || dynamic_cast<BXKLineEditAccessible*>(face);
}

}  // namespace

namespace bxk {

// The text before a change is the same after it: its index counts there.
bool forwardInCharacters(QAccessibleEvent& event,
                         const std::function<void(QAccessibleEvent*)>& forward) {
  QAccessibleInterface* const face = event.accessibleInterface();
  if (!face || !countsCharacters(face)) return false;
  const QString text = face->text(QAccessible::Value);
  // In a text that begins with an emoji of two units, unit 3 comes after 2 characters.
  const auto in = [&text](int units) { return charactersBeforeUnit(text, units); };
  QObject* const object = event.object();
  switch (event.type()) {
    case QAccessible::TextInserted: {
      const auto& insert = static_cast<QAccessibleTextInsertEvent&>(event);
      // This copy lives on the stack, so `forward` must be done with it when it returns.
      QAccessibleTextInsertEvent told(object, in(insert.changePosition()), insert.textInserted());
      forward(&told);
      return true;
    }
    case QAccessible::TextRemoved: {
      const auto& remove = static_cast<QAccessibleTextRemoveEvent&>(event);
      QAccessibleTextRemoveEvent told(object, in(remove.changePosition()), remove.textRemoved());
      forward(&told);
      return true;
    }
    case QAccessible::TextUpdated: {
      const auto& update = static_cast<QAccessibleTextUpdateEvent&>(event);
      QAccessibleTextUpdateEvent told(object, in(update.changePosition()), update.textRemoved(),
                                      update.textInserted());
      forward(&told);
      return true;
    }
    case QAccessible::TextCaretMoved: {
      const auto& caret = static_cast<QAccessibleTextCursorEvent&>(event);
      QAccessibleTextCursorEvent told(object, in(caret.cursorPosition()));
      forward(&told);
      return true;
    }
    case QAccessible::TextSelectionChanged: {
      const auto& selection = static_cast<QAccessibleTextSelectionEvent&>(event);
      QAccessibleTextSelectionEvent told(object, in(selection.selectionStart()),
                                         in(selection.selectionEnd()));
      // The constructor puts the cursor at the selection's end, but a selection made backwards has
      // it at the start.
      told.setCursorPosition(in(selection.cursorPosition()));
      forward(&told);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace bxk
