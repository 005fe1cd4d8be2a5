#include "app/kit/LinkHosts.h"

#include <unicode/uidna.h>
#include <unicode/unorm2.h>

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <iterator>
#include <memory>

#include "app/kit/Additions/StringAddition.h"

namespace {

struct IdnaCloser {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};

const UIDNA* hostMapper() {
  static const std::unique_ptr<UIDNA, IdnaCloser> idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UIDNA, IdnaCloser> opened(uidna_openUTS46(
        UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE, &status));
    if (U_FAILURE(status)) opened.reset();
    return opened;
  }();
  return idna.get();
}

QString normalized(const char* name, const QString& text) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* const normalizer = unorm2_getInstance(nullptr, name, UNORM2_COMPOSE, &status);
  if (U_FAILURE(status)) return text;
  UChar mapped[32];
  const int32_t length = unorm2_normalize(normalizer, reinterpret_cast<const UChar*>(text.utf16()),
                                          static_cast<int32_t>(text.size()), mapped,
                                          static_cast<int32_t>(std::size(mapped)), &status);
  if (U_FAILURE(status)) return text;
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(mapped), length);
}

bool isAddressPunctuation(const QString& text) {
  return text.size() == 1 && QStringLiteral("./:@\\").contains(text.at(0));
}

// One character as a reader of an address reads it: as a host maps it
// (full-width and ideographic dots, compatibility forms, case), or a
// character drawn like a dot, slash, colon or at sign as that sign.
QString readAsAddress(char32_t c) {
  const QString character = QString::fromUcs4(&c, 1);
  if (c < 0x80) return c == U'\\' ? QStringLiteral("/") : character;
  QString mapped = normalized("uts46", character);
  if (mapped.contains(QChar(0xFFFD))) mapped = normalized("nfkc", character);
  if (mapped != character && !mapped.contains(QChar(0xFFFD))) return mapped;
  const QString alike = bxk::skeletonOf(character);
  if (!isAddressPunctuation(alike)) return character;
  return alike == QStringLiteral("\\") ? QStringLiteral("/") : alike;
}

// The words of the text as a reader sees them: characters that draw
// nothing dropped, the rest read as above, split at any white space.
QStringList visibleWords(const QString& text) {
  QStringList words(1);
  for (const char32_t c : text.toUcs4()) {
    if (bxk::isInvisible(c)) continue;
    if (QChar::isSpace(c)) {
      if (!words.back().isEmpty()) words.append(QString());
    } else {
      words.back() += readAsAddress(c);
    }
  }
  return words;
}

bool surrounds(QChar c) { return c.isPunct() || c.isSymbol(); }

// "brixo.test's", "brixo.test’s": the possessive is no part of the host.
QString withoutPossessive(const QString& word) {
  for (const QString& ending : {QStringLiteral("'s"), QStringLiteral("\u2019s"),
                                QStringLiteral("'"), QStringLiteral("\u2019")}) {
    if (word.endsWith(ending, Qt::CaseInsensitive)) return word.chopped(ending.size());
  }
  return word;
}

// The punctuation and symbols around an address in running text ("(",
// quotes, a full stop, a possessive after it), the brackets of an IPv6
// address aside.
QString strippedOfSurroundings(const QString& word) {
  qsizetype from = 0;
  qsizetype to = word.size();
  const bool bracketed = word.contains(QLatin1Char('[')) && word.contains(QLatin1Char(']'));
  while (from < to && surrounds(word.at(from)) && !(bracketed && word.at(from) == u'[')) ++from;
  const auto trailing = [&] {
    while (to > from && surrounds(word.at(to - 1)) && !(bracketed && word.at(to - 1) == u']')) {
      --to;
    }
  };
  trailing();
  const QString stripped = withoutPossessive(word.mid(from, to - from));
  if (stripped.size() == to - from) return stripped;
  to = from + stripped.size();
  trailing();
  return word.mid(from, to - from);
}

// An authority as a URL parser reads it after "scheme://".
struct Authority {
  QString userInfo;
  QString host;
  bool port = false;
  bool path = false;  // a path, query or fragment follows
};

Authority authorityOf(const QString& rest) {
  Authority read;
  const auto end = std::find_if(rest.begin(), rest.end(), [](QChar c) {
    return c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#');
  });
  QString authority = rest.left(end - rest.begin());
  read.path = end != rest.end();
  const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
  if (at >= 0) {
    read.userInfo = authority.left(at);
    authority = authority.mid(at + 1);
  }
  const qsizetype close = authority.startsWith(QLatin1Char('[')) ? authority.indexOf(u']') : -1;
  const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
  if (colon > close) {
    const QString port = authority.mid(colon + 1);
    read.port = !port.isEmpty() && std::all_of(port.begin(), port.end(),
                                               [](QChar c) { return c >= u'0' && c <= u'9'; });
    authority.truncate(colon);
  }
  read.host = authority;
  return read;
}

QStringList labelsOf(QString host) {
  if (host.endsWith(QLatin1Char('.'))) host.chop(1);
  return host.split(QLatin1Char('.'));
}

bool isDigits(const QString& text, qsizetype longest) {
  return !text.isEmpty() && text.size() <= longest &&
         std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool isDottedQuad(const QString& host) {
  const QStringList labels = labelsOf(host);
  return labels.size() == 4 &&
         std::all_of(labels.begin(), labels.end(), [](const QString& l) { return isDigits(l, 3); });
}

bool isIPv6Literal(const QString& host) {
  return host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')) &&
         host.contains(QLatin1Char(':'));
}

// "brixo.test": two labels or more, the last of two letters or more (as
// every top-level domain is) or in its ASCII form, so that "1.5/2" and
// "e.g." are no host.
bool isDottedName(const QString& host) {
  const QStringList labels = labelsOf(host);
  if (labels.size() < 2) return false;
  if (std::any_of(labels.begin(), labels.end(), [](const QString& l) { return l.isEmpty(); })) {
    return false;
  }
  const QString& last = labels.back();
  return last.startsWith(QLatin1String("xn--"), Qt::CaseInsensitive) ||
         (last.size() >= 2 &&
          std::all_of(last.begin(), last.end(), [](QChar c) { return c.isLetter(); }));
}

bool readsAsAddress(const QString& host) {
  return isDottedName(host) || isDottedQuad(host) || isIPv6Literal(host);
}

// "localhost", "intranet": a one-label host reads as one with a port or a
// path only ("localhost:8080", "intranet/wiki"), never a time or a number.
bool isOneLabelHost(const QString& host) {
  return !host.isEmpty() && host.at(0).isLetter() && !host.contains(QLatin1Char('.')) &&
         std::all_of(host.begin(), host.end(),
                     [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('-'); });
}

bool isAscii(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The host in its ASCII form as UTS #46 maps it; empty when it has none.
QString asciiHost(const QString& host) {
  const UIDNA* const idna = hostMapper();
  if (!idna || host.isEmpty()) return QString();
  UErrorCode status = U_ZERO_ERROR;
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  const auto* const name = reinterpret_cast<const UChar*>(host.utf16());
  const auto length = static_cast<int32_t>(host.size());
  const int32_t needed = uidna_nameToASCII(idna, name, length, nullptr, 0, &info, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR) return QString();
  QString ascii(needed, Qt::Uninitialized);
  status = U_ZERO_ERROR;
  uidna_nameToASCII(idna, name, length, reinterpret_cast<UChar*>(ascii.data()), needed, &info,
                    &status);
  return U_SUCCESS(status) ? ascii : QString();
}

// One host in the form it is compared in; empty when it cannot be read.
QString comparableHost(QString host) {
  if (isIPv6Literal(host)) return QUrl(QStringLiteral("http://") + host).host();
  if (host.endsWith(QLatin1Char('.'))) host.chop(1);
  if (!isAscii(host) && bxk::mixesScripts(host)) return QString();
  const QString ascii = asciiHost(host);
  if (ascii.isEmpty()) return QString();
  // The URL parser's own reading of an address: "010.0.0.1", "0x7f.1".
  const QUrl url(QStringLiteral("http://") + ascii);
  return url.isValid() && !url.host().isEmpty() ? url.host(QUrl::FullyEncoded) : ascii;
}

// The names a reader sees in a user name: "brixo.test" in
// "brixo.test@evil.example" or in "boss@brixo.test:secret@evil.example".
void addNamesIn(const QString& userInfo, QSet<QString>& hosts) {
  static const QRegularExpression separators(QStringLiteral("[:@,;]"));
  for (const QString& piece : userInfo.split(separators, Qt::SkipEmptyParts)) {
    if (readsAsAddress(piece)) hosts.insert(comparableHost(piece));
  }
}

// The domain of each address of "boss@brixo.test,cc@evil.example".
void addMailDomains(const QString& addresses, QSet<QString>& hosts) {
  for (const QString& address : addresses.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
    hosts.insert(at < 0 ? QString() : comparableHost(authorityOf(address.mid(at + 1)).host));
  }
}

// The recipients of "mailto:a@x,b@y?cc=c@z&subject=...": those before the
// query and those of its "to", "cc" and "bcc" fields.
void addRecipientDomains(const QString& addresses, const QUrlQuery& fields, QSet<QString>& hosts) {
  addMailDomains(addresses, hosts);
  for (const auto& [key, value] : fields.queryItems(QUrl::FullyDecoded)) {
    const QString field = key.toLower();
    if (field == u"to" || field == u"cc" || field == u"bcc") addMailDomains(value, hosts);
  }
}

bool isSchemeCharacter(QChar c) {
  return c.isLetterOrNumber() || c == QLatin1Char('+') || c == QLatin1Char('-') ||
         c == QLatin1Char('.');
}

// The hosts one word of a label shows.
void addHostsOfWord(const QString& word, QSet<QString>& hosts) {
  static const QString mailto = QStringLiteral("mailto:");
  if (word.startsWith(mailto, Qt::CaseInsensitive)) {
    const QString address = word.mid(mailto.size());
    const qsizetype question = address.indexOf(QLatin1Char('?'));
    return addRecipientDomains(address.left(question),
                               QUrlQuery(question < 0 ? QString() : address.mid(question + 1)),
                               hosts);
  }
  const qsizetype separator = word.indexOf(QStringLiteral("://"));
  const bool schemed = separator > 0 && isSchemeCharacter(word.at(separator - 1));
  const Authority read = authorityOf(schemed ? word.mid(separator + 3) : word);
  addNamesIn(read.userInfo, hosts);
  if (schemed || readsAsAddress(read.host) ||
      (isOneLabelHost(read.host) && (read.port || read.path))) {
    hosts.insert(comparableHost(read.host));
  }
}

}  // namespace

namespace bxk {

QSet<QString> hostsShownBy(const QString& text) {
  QSet<QString> hosts;
  for (const QString& word : visibleWords(text))
    addHostsOfWord(strippedOfSurroundings(word), hosts);
  return hosts;
}

QSet<QString> hostsOpenedBy(const QUrl& target) {
  QSet<QString> hosts;
  if (target.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0) {
    addRecipientDomains(target.path(QUrl::FullyDecoded), QUrlQuery(target), hosts);
  } else if (!target.host().isEmpty()) {
    const QString host = target.host(QUrl::FullyEncoded);
    hosts.insert(host.contains(QLatin1Char(':')) ? host : comparableHost(host));
  }
  return hosts;
}

bool holdsBidiControl(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
  });
}

}  // namespace bxk
