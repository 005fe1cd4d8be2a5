#ifndef BRIXO_APP_KIT_ADDITIONS_TEXT_DOCUMENT_ADDITION_H_
#define BRIXO_APP_KIT_ADDITIONS_TEXT_DOCUMENT_ADDITION_H_

#include <QColor>
#include <QFont>
#include <QString>
#include <QTextCursor>
#include <optional>

class QTextDocument;

// Styling of a text document's characters. A range is the selection of a
// cursor on the document; each call is one undo step.
namespace bxk {

// Removes the text colour over the range, then sets `color` when given.
void setTextColor(const QTextCursor& range, const std::optional<QColor>& color);
void setTextColor(QTextDocument& text, const QColor& color);

// Removes the font over the range, then sets `font` when given. Underline,
// overline and strike-out are styles of their own and stay.
void setFont(const QTextCursor& range, const std::optional<QFont>& font);
void setFont(QTextDocument& text, const QFont& font);

// Makes the range a link to `link` when one is given, and in any case draws
// it in the link colour without underline. A range with nothing selected
// stands for the whole text. A link over part of the text that may reorder
// the text around it (bxk::mayReorderAround) is drawn isolated: its text
// is put between U+2068 and U+2069.
void setLinkString(const QTextCursor& range, const std::optional<QString>& link);

// Draws every link of the document isolated as setLinkString does.
void isolateLinks(QTextDocument& document);

}  // namespace bxk

#endif  // BRIXO_APP_KIT_ADDITIONS_TEXT_DOCUMENT_ADDITION_H_
