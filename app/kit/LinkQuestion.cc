#include "app/kit/LinkQuestion.h"

#include <unicode/uidna.h>
#include <unicode/unorm2.h>

#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>

#include "app/kit/Additions/StringAddition.h"
#include "app/kit/AlertPresenter.h"
#include "app/kit/ExternalUrl.h"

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

// The punctuation and symbols around an address in running text: "(",
// quotes, a full stop or comma after it.
QString strippedOfSurroundings(const QString& word) {
  const auto surrounds = [](QChar c) { return c.isPunct() || c.isSymbol(); };
  qsizetype from = 0;
  qsizetype to = word.size();
  while (from < to && surrounds(word.at(from))) ++from;
  while (to > from && surrounds(word.at(to - 1))) --to;
  return word.mid(from, to - from);
}

bool isSchemeCharacter(QChar c) {
  return c.isLetterOrNumber() || c == QLatin1Char('+') || c == QLatin1Char('-') ||
         c == QLatin1Char('.');
}

// Where the path, query or fragment of an address without its scheme
// starts.
qsizetype authorityEnd(const QString& rest) {
  const auto end = std::find_if(rest.begin(), rest.end(), [](QChar c) {
    return c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#');
  });
  return end - rest.begin();
}

// The host part of an address without its scheme: up to the path, query or
// fragment, after any user name, before any port.
QString hostPart(const QString& rest) {
  QString host = rest.left(authorityEnd(rest));
  host = host.mid(host.lastIndexOf(QLatin1Char('@')) + 1);
  const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
  if (colon >= 0 && !host.endsWith(QLatin1Char(']'))) host.truncate(colon);
  return host;
}

// "brixo.test": at least two labels, the last of two letters or more (as
// every top-level domain is), so that "1.5/2" and "e.g." are no host.
bool readsAsHost(const QString& host) {
  QString name = host;
  if (name.endsWith(QLatin1Char('.'))) name.chop(1);
  const QStringList labels = name.split(QLatin1Char('.'));
  if (labels.size() < 2) return false;
  if (std::any_of(labels.begin(), labels.end(), [](const QString& l) { return l.isEmpty(); })) {
    return false;
  }
  const QString& last = labels.back();
  return last.size() >= 2 &&
         std::all_of(last.begin(), last.end(), [](QChar c) { return c.isLetter(); });
}

// The domain of "boss@brixo.test?subject=..." ("" when none).
QString mailDomain(const QString& address) {
  const QString mailbox = address.left(authorityEnd(address));
  const qsizetype at = mailbox.lastIndexOf(QLatin1Char('@'));
  return at < 0 ? QString() : hostPart(mailbox.mid(at + 1));
}

// The host a word of the link's text shows; none when the word does not
// read as an address.
std::optional<QString> hostShownBy(const QString& word) {
  static const QString mailto = QStringLiteral("mailto:");
  if (word.startsWith(mailto, Qt::CaseInsensitive)) return mailDomain(word.mid(mailto.size()));
  const qsizetype separator = word.indexOf(QStringLiteral("://"));
  if (separator > 0 && isSchemeCharacter(word.at(separator - 1))) {
    return hostPart(word.mid(separator + 3));
  }
  const QString host = hostPart(separator < 0 ? word : word.mid(separator + 3));
  if (!readsAsHost(host)) return std::nullopt;
  return host;
}

// The host in its ASCII form as UTS #46 maps it, without a trailing dot;
// empty when it has none.
QString asciiHost(QString host) {
  if (host.endsWith(QLatin1Char('.'))) host.chop(1);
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

bool isAscii(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The host the target opens; a mail address's domain.
QString targetHost(const QUrl& target) {
  if (target.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0) {
    return mailDomain(target.path());
  }
  return target.host();
}

}  // namespace

namespace bxk {

bool linkNeedsQuestion(const QString& text, const QUrl& target) {
  const QString opened = asciiHost(targetHost(target));
  if (opened.isEmpty()) return true;
  for (const QString& word : visibleWords(text)) {
    const std::optional<QString> shown = hostShownBy(strippedOfSurroundings(word));
    if (!shown) continue;
    if (!isAscii(*shown) && mixesScripts(*shown)) return true;
    const QString shownHost = asciiHost(*shown);
    if (shownHost.isEmpty() || shownHost != opened) return true;
  }
  return false;
}

bool openLinkShownAs(const QString& text, const QUrl& target) {
  if (linkNeedsQuestion(text, target)) return openLinkAfterQuestion(target);
  return openExternalUrl(target);
}

bool openLinkAfterQuestion(const QUrl& target) {
  const QString host = targetHost(target);
  const QString question =
      host.isEmpty() ? qtTrId("S_LINK_OPENS_NO_HOST").arg(target.toString(QUrl::FullyEncoded))
                     : qtTrId("S_LINK_OPENS_ELSEWHERE").arg(asciiHost(host));
  if (!AlertPresenter::confirm(question, qtTrId("S_BUTTON_TITLE_OPEN_LINK"),
                               qtTrId("S_BUTTON_TITLE_CANCEL"),
                               AlertPresenter::DefaultButton::Cancel)) {
    return false;
  }
  return openExternalUrl(target);
}

}  // namespace bxk
