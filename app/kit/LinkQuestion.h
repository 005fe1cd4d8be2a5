#ifndef BRIXO_APP_KIT_LINK_QUESTION_H_
#define BRIXO_APP_KIT_LINK_QUESTION_H_

#include <QRect>
#include <QString>

class QUrl;

// A link whose text shows a host the link does not open is asked about
// first: the text is read as a reader sees it (see hostsShownBy), and asks
// unless the hosts it shows are exactly those the address opens (each
// recipient of a "mailto:" address counts). A text that holds a character
// reordering what it draws (an embedding, override or isolate), and a
// target with no host, are always asked about; a text that shows no host
// is not.
namespace bxk {

// True when opening `target` from a link that reads `text` must be asked.
bool linkNeedsQuestion(const QString& text, const QUrl& target);

// What the question about opening `target` asks: its host, or that it has
// none.
QString linkQuestionText(const QUrl& target);

// Asks when it must (Cancel is the default answer), then opens the address
// as openExternalUrl does. True when it was handed on. `near`, in the
// screen's coordinates, is the link: the question opens beside it.
bool openLinkShownAs(const QString& text, const QUrl& target, const QRect& near = QRect());

// Asks whether to open `target`, naming its host or saying it has none;
// opens it as openExternalUrl does when the user agrees.
bool openLinkAfterQuestion(const QUrl& target, const QRect& near = QRect());

}  // namespace bxk

#endif  // BRIXO_APP_KIT_LINK_QUESTION_H_
