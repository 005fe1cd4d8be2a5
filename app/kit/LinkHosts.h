#ifndef BRIXO_APP_KIT_LINK_HOSTS_H_
#define BRIXO_APP_KIT_LINK_HOSTS_H_

#include <QSet>
#include <QString>

class QUrl;

// The hosts of a link: those its text shows a reader and those its address
// opens, read by one parser, each in one comparable form (the ASCII form as
// UTS #46 maps it, lower case, no trailing dot; an IP address as the URL
// parser writes it, an IPv6 one without brackets). An empty string stands
// for a host that cannot be read that way.
namespace bxk {

// Every host a reader sees in `text`: each word that a URL parser reads as
// an authority when given a scheme (a dotted name, an IPv4 or IPv6
// address, a one-label host with a port or a path, the names beside and
// after a user name), each recipient's domain of a "mailto:" word, after
// characters that draw nothing are dropped and those drawn like a dot,
// slash or colon are read as one; punctuation around a word and a
// possessive after it hide none. A non-ASCII host that mixes scripts reads
// as unreadable.
QSet<QString> hostsShownBy(const QString& text);

// Every host `target` opens: its host, or the domain of each recipient of
// a "mailto:" address (its "to", "cc" and "bcc" fields too). Empty when it
// names none.
QSet<QString> hostsOpenedBy(const QUrl& target);

// True when the text holds a character that embeds, overrides or isolates
// text of another direction: it may draw its characters in another order
// than they are read.
bool holdsBidiControl(const QString& text);

}  // namespace bxk

#endif  // BRIXO_APP_KIT_LINK_HOSTS_H_
