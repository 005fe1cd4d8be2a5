/*
 * Tells from the text and the caret what the mention popup does, and which range a picked name
 * replaces. The cases in `forCaret` are tried in order and the first that fits wins.
 */
#include "app/chat/MentionQuery.h"

#include <QStringList>
#include <QTextBoundaryFinder>

namespace {

const QString kAt = QStringLiteral("@");
const QString kSpace = QStringLiteral(" ");
const QString kHash = QStringLiteral("#");

QStringList characters(const QString& text) {
  QStringList characters;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype start = 0;
  for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
    characters.append(text.mid(start, end - start));
    start = end;
  }
  return characters;
}

}  // namespace

MentionQuery MentionQuery::forCaret(const QString& text, int caret) {
  const QString before = text.left(caret);
  const QStringList head = characters(before);
  const qsizetype count = head.size();
  if ((count == 1 && head.front() == kAt) ||
      (count >= 2 && head.at(count - 2) == kSpace && head.at(count - 1) == kAt)) {
    return {Action::Open, {}};
  }
  // Looks at the whole text, not only the part before the caret, so a closing "#" keeps the popup
  // wherever the caret stands.
  const QStringList all = characters(text);
  const qsizetype total = all.size();
  if ((total == 1 && all.front() == kHash) ||
      (total >= 2 && all.at(total - 2) == kSpace && all.at(total - 1) == kHash)) {
    return {Action::Keep, {}};
  }
  const qsizetype at = before.lastIndexOf(kAt);
  if (at < 0) return {Action::Close, {}};
  return {Action::Filter, before.mid(at + 1)};
}

std::optional<MentionQuery::Range> MentionQuery::replacementRange(const QString& text, int caret) {
  const qsizetype at = text.left(caret).lastIndexOf(kAt);
  if (at < 0) return std::nullopt;
  // For "hi @An" with the caret at 6 the "@" is at 3, so the range is 4 with length 2, the same
  // text `forCaret` gives as filter.
  const int location = static_cast<int>(at) + 1;
  return Range{location, caret - location};
}
