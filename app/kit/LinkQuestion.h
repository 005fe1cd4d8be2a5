#ifndef BRIXO_APP_KIT_LINK_QUESTION_H_
#define BRIXO_APP_KIT_LINK_QUESTION_H_

#include <QString>

class QUrl;

// A link whose text reads as an address on another host than the one it
// opens is asked about first. The text is read as the user sees it:
// characters that draw nothing dropped, characters drawn like a dot, slash
// or colon read as one, the text mapped as a host name is (UTS #46: case,
// full-width and ideographic dots, compatibility forms), and the words and
// punctuation around an address stripped. Any word that reads as a host
// name ("brixo.test", with or without scheme or path) shows that host, a
// "mailto:" word its domain; hosts are compared in their ASCII form without
// a trailing dot. A text whose host is not plain ASCII and mixes scripts,
// and a target with no host, are always asked about.
namespace bxk {

// True when opening `target` from a link that reads `text` must be asked.
bool linkNeedsQuestion(const QString& text, const QUrl& target);

// Asks when it must (Cancel is the default answer), then opens the address
// as openExternalUrl does. True when it was handed on.
bool openLinkShownAs(const QString& text, const QUrl& target);

// Asks whether to open `target`, naming its host or saying it has none;
// opens it as openExternalUrl does when the user agrees.
bool openLinkAfterQuestion(const QUrl& target);

}  // namespace bxk

#endif  // BRIXO_APP_KIT_LINK_QUESTION_H_
