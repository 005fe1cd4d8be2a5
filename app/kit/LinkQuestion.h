#ifndef BRIXO_APP_KIT_LINK_QUESTION_H_
#define BRIXO_APP_KIT_LINK_QUESTION_H_

#include <QString>

class QUrl;

// A link whose text reads as an address on another host than the one it
// opens is asked about first. The text is read as the user sees it:
// invisible characters dropped, the words and punctuation around an
// address stripped, "host/path" and "www.host" read as web addresses, hosts
// compared case-folded in their ASCII form without a trailing dot. A text
// whose host is not plain ASCII and mixes scripts is always asked about.
namespace bxk {

// True when opening `target` from a link that reads `text` must be asked.
bool linkNeedsQuestion(const QString& text, const QUrl& target);

// Asks when it must (Cancel is the default answer), then opens the address
// as openExternalUrl does. True when it was handed on.
bool openLinkShownAs(const QString& text, const QUrl& target);

}  // namespace bxk

#endif  // BRIXO_APP_KIT_LINK_QUESTION_H_
