#include "app/kit/LinkQuestion.h"

#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <optional>

#include "app/kit/Additions/StringAddition.h"
#include "app/kit/AlertPresenter.h"
#include "app/kit/ExternalUrl.h"

namespace {

// The words of the text as drawn: invisible characters dropped, split at
// any white space.
QStringList visibleWords(const QString& text) {
  QStringList words(1);
  for (const char32_t c : text.toUcs4()) {
    if (bxk::isInvisible(c)) continue;
    if (QChar::isSpace(c)) {
      if (!words.back().isEmpty()) words.append(QString());
    } else {
      words.back() += QString::fromUcs4(&c, 1);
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

// The host part of an address without its scheme: up to the path, query or
// fragment, after any user name, before any port.
QString hostPart(const QString& rest) {
  const auto end = std::find_if(rest.begin(), rest.end(), [](QChar c) {
    return c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#') ||
           c == QLatin1Char('\\');
  });
  QString host = rest.left(end - rest.begin());
  host = host.mid(host.lastIndexOf(QLatin1Char('@')) + 1);
  const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
  if (colon >= 0 && !host.endsWith(QLatin1Char(']'))) host.truncate(colon);
  return host;
}

// "brixo.test": at least two labels, the last holding a letter, so that
// "1.5/2" is no address.
bool readsAsHost(const QString& host) {
  QString name = host;
  if (name.endsWith(QLatin1Char('.'))) name.chop(1);
  const QStringList labels = name.split(QLatin1Char('.'));
  if (labels.size() < 2) return false;
  for (const QString& label : labels) {
    if (label.isEmpty()) return false;
  }
  const QString& last = labels.back();
  return std::any_of(last.begin(), last.end(), [](QChar c) { return c.isLetter(); });
}

// The host a word of the link's text shows, as written; none when the word
// does not read as a web address.
std::optional<QString> hostShownBy(const QString& word) {
  const qsizetype separator = word.indexOf(QStringLiteral("://"));
  if (separator > 0) {
    qsizetype scheme = separator;
    while (scheme > 0 && isSchemeCharacter(word.at(scheme - 1))) --scheme;
    if (scheme == separator) return std::nullopt;
    return hostPart(word.mid(separator + 3));
  }
  const QString host = hostPart(word);
  const bool bareAddress = word.startsWith(QStringLiteral("www."), Qt::CaseInsensitive) ||
                           (word.size() > host.size() && word.at(host.size()) == QLatin1Char('/'));
  if (!bareAddress || !readsAsHost(host)) return std::nullopt;
  return host;
}

// The host in its ASCII form, lower case, without a trailing dot; empty
// when it has none.
QString asciiHost(QString host) {
  if (host.endsWith(QLatin1Char('.'))) host.chop(1);
  return QString::fromLatin1(QUrl::toAce(host)).toLower();
}

bool isAscii(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

}  // namespace

namespace bxk {

bool linkNeedsQuestion(const QString& text, const QUrl& target) {
  const QString targetHost = asciiHost(target.host());
  for (const QString& word : visibleWords(text)) {
    const std::optional<QString> shown = hostShownBy(strippedOfSurroundings(word));
    if (!shown) continue;
    if (!isAscii(*shown) && mixesScripts(*shown)) return true;
    const QString shownHost = asciiHost(*shown);
    if (shownHost.isEmpty() || shownHost != targetHost) return true;
  }
  return false;
}

bool openLinkShownAs(const QString& text, const QUrl& target) {
  if (linkNeedsQuestion(text, target)) {
    const QString question = qtTrId("S_LINK_OPENS_ELSEWHERE").arg(target.host(QUrl::FullyEncoded));
    if (!AlertPresenter::confirm(question, qtTrId("S_BUTTON_TITLE_OPEN_LINK"),
                                 qtTrId("S_BUTTON_TITLE_CANCEL"),
                                 AlertPresenter::DefaultButton::Cancel)) {
      return false;
    }
  }
  return openExternalUrl(target);
}

}  // namespace bxk
