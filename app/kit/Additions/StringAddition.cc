#include "app/kit/Additions/StringAddition.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/uspoof.h>
#include <unicode/ustring.h>

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRectF>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

#include "app/kit/TeamNames.h"
#include "cocoa/BXCChannel.h"
#include "cocoa/BXCUser.h"

namespace bxk {

namespace {

constexpr double kLargestPixelSize = 4096;

int pixelSize(double fontSize) {
  if (!(fontSize >= 1)) return 1;  // also NaN
  return static_cast<int>(std::lround(std::min(fontSize, kLargestPixelSize)));
}

}  // namespace

QString toQString(const std::string& text) { return QString::fromStdString(text); }

namespace {

// Drawn after a name that mixes scripts or draws like another name of the
// team: a warning sign.
constexpr char16_t kLookAlikeMarker[] = u" \u26A0";

QString escapeOf(char32_t c) {
  return QStringLiteral("[U+%1]").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
}

char32_t codePointAt(QStringView text, qsizetype at) {
  return text.at(at).isHighSurrogate() && at + 1 < text.size()
             ? QChar::surrogateToUcs4(text.at(at), text.at(at + 1))
             : text.at(at).unicode();
}

// `escapes` decides per character whether it shows as its escape.
template <typename Escapes>
QString escaped(QStringView text, Escapes escapes) {
  QString shown;
  shown.reserve(text.size());
  for (qsizetype at = 0; at < text.size();) {
    const char32_t c = codePointAt(text, at);
    const qsizetype units = c > 0xFFFF ? 2 : 1;
    if (escapes(c)) {
      shown += escapeOf(c);
    } else {
      shown += text.mid(at, units);
    }
    at += units;
  }
  return shown;
}

bool has(char32_t c, UProperty property) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), property);
}

// One emoji the recommended set may lack: a pictograph with its
// presentation selector or a skin tone, or a keycap.
bool isSingleEmoji(const QList<uint>& points) {
  if (points.size() < 2 || points.size() > 3 || !has(points[0], UCHAR_EMOJI)) return false;
  const bool pictograph =
      has(points[0], UCHAR_EXTENDED_PICTOGRAPHIC) || has(points[0], UCHAR_EMOJI_PRESENTATION);
  constexpr uint kPresentation = 0xFE0F;
  constexpr uint kKeycap = 0x20E3;
  if (points.size() == 2) {
    if (points[1] == kKeycap) return !pictograph;  // the keycap bases: 0-9, # and *
    return pictograph && (points[1] == kPresentation || has(points[1], UCHAR_EMOJI_MODIFIER));
  }
  return !pictograph && points[1] == kPresentation && points[2] == kKeycap;
}

// A grapheme cluster that the emoji standard draws as one picture: one of
// its recommended emoji (ZWJ sequences, flags of tags among them) or a
// single emoji as above. Any other sequence shows its joiners and tags, so
// that hidden text behind a flag never passes for the flag alone.
bool isEmojiSequence(QStringView cluster) {
  return u_stringHasBinaryProperty(reinterpret_cast<const UChar*>(cluster.utf16()),
                                   static_cast<int32_t>(cluster.size()), UCHAR_RGI_EMOJI) ||
         isSingleEmoji(cluster.toUcs4());
}

// What a name shows as an escape: what draws nothing or breaks the line.
bool escapesInName(char32_t c) {
  const QChar::Category category = QChar::category(c);
  return isInvisible(c) || category == QChar::Other_Control || category == QChar::Separator_Line ||
         category == QChar::Separator_Paragraph;
}

struct BreakIteratorCloser {
  void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};
using Clusters = std::unique_ptr<UBreakIterator, BreakIteratorCloser>;

// An iterator over the text's characters; null when ICU fails.
Clusters clustersOf(const QString& text) {
  UErrorCode status = U_ZERO_ERROR;
  Clusters clusters(ubrk_open(UBRK_CHARACTER, nullptr, reinterpret_cast<const UChar*>(text.utf16()),
                              static_cast<int32_t>(text.size()), &status));
  if (U_FAILURE(status)) clusters.reset();
  return clusters;
}

// The name's characters as the user sees them, each either drawn whole
// as the emoji it is or with its hidden and line-breaking code points
// escaped.
QString escapedOutsideEmoji(const QString& name) {
  const Clusters clusters = clustersOf(name);
  if (!clusters) return escaped(name, escapesInName);
  QString shown;
  shown.reserve(name.size());
  for (int32_t from = ubrk_first(clusters.get()), to = ubrk_next(clusters.get()); to != UBRK_DONE;
       from = to, to = ubrk_next(clusters.get())) {
    const QStringView cluster = QStringView(name).mid(from, to - from);
    shown += isEmojiSequence(cluster) ? cluster.toString() : escaped(cluster, escapesInName);
  }
  return shown;
}

struct SpoofCheckerCloser {
  void operator()(USpoofChecker* checker) const { uspoof_close(checker); }
};

// Opened once: ICU's checker is safe to share for checks alone.
const USpoofChecker* spoofChecker() {
  static const std::unique_ptr<USpoofChecker, SpoofCheckerCloser> checker = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<USpoofChecker, SpoofCheckerCloser> opened(uspoof_open(&status));
    uspoof_setChecks(opened.get(), USPOOF_RESTRICTION_LEVEL, &status);
    uspoof_setRestrictionLevel(opened.get(), USPOOF_HIGHLY_RESTRICTIVE);
    if (U_FAILURE(status)) opened.reset();
    return opened;
  }();
  return checker.get();
}

UScriptCode scriptOf(char32_t c) {
  UErrorCode status = U_ZERO_ERROR;
  const UScriptCode script = uscript_getScript(static_cast<UChar32>(c), &status);
  return U_FAILURE(status) ? USCRIPT_COMMON : script;
}

bool hasScriptOfItsOwn(UScriptCode script) {
  return script != USCRIPT_COMMON && script != USCRIPT_INHERITED && script != USCRIPT_UNKNOWN;
}

// The script most of the text's letters are written in.
UScriptCode mainScriptOf(const QString& text) {
  std::map<UScriptCode, int> counts;
  for (const char32_t c : text.toUcs4()) {
    const UScriptCode script = scriptOf(c);
    if (hasScriptOfItsOwn(script)) ++counts[script];
  }
  const auto most =
      std::max_element(counts.begin(), counts.end(),
                       [](const auto& a, const auto& b) { return a.second < b.second; });
  return most == counts.end() ? USCRIPT_COMMON : most->first;
}

// The name with its hidden characters and the letters of other scripts
// than its main one escaped: "g[U+0435]neral".
QString foreignLettersEscaped(const QString& name) {
  const UScriptCode main = mainScriptOf(name);
  return escaped(name, [main](char32_t c) {
    const UScriptCode script = scriptOf(c);
    return escapesInName(c) || (hasScriptOfItsOwn(script) && script != main);
  });
}

// Drawn after a name cut to what a line can draw.
constexpr char16_t kCutMarker = u'\u2026';

// A line draws no more characters than this, and a character of more
// units than this is no letter of a name.
constexpr int kLongestShownName = 100;
constexpr qsizetype kLongestShownUnits = 400;

QString caseFolded(const QString& text) {
  if (text.isEmpty()) return text;
  UErrorCode status = U_ZERO_ERROR;
  const auto* const units = reinterpret_cast<const UChar*>(text.utf16());
  const auto length = static_cast<int32_t>(text.size());
  const int32_t needed = u_strFoldCase(nullptr, 0, units, length, U_FOLD_CASE_DEFAULT, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR) return text;
  QString folded(needed, Qt::Uninitialized);
  status = U_ZERO_ERROR;
  u_strFoldCase(reinterpret_cast<UChar*>(folded.data()), needed, units, length, U_FOLD_CASE_DEFAULT,
                &status);
  return U_SUCCESS(status) ? folded : text;
}

// The name without what draws nothing, trimmed, its runs of white space
// made one space.
QString visibleLetters(const QString& name) {
  QString visible;
  visible.reserve(name.size());
  for (const char32_t c : name.toUcs4()) {
    if (QChar::isSpace(c)) {
      if (!visible.isEmpty() && !visible.endsWith(QLatin1Char(' '))) visible += QLatin1Char(' ');
    } else if (!isInvisible(c)) {
      visible += QString::fromUcs4(&c, 1);
    }
  }
  if (visible.endsWith(QLatin1Char(' '))) visible.chop(1);
  return visible;
}

// White space at either end shown as its escape: "general " and "general"
// told apart in a tooltip.
QString withEndsShown(const QString& text) {
  qsizetype from = 0;
  qsizetype to = text.size();
  while (from < to && text.at(from).isSpace()) ++from;
  while (to > from && text.at(to - 1).isSpace()) --to;
  const auto shown = [](QStringView spaces) {
    return escaped(spaces, [](char32_t) { return true; });
  };
  return shown(QStringView(text).left(from)) + text.mid(from, to - from) +
         shown(QStringView(text).mid(to));
}

}  // namespace

bool mayReorderAround(QStringView text) {
  for (const char32_t c : text.toUcs4()) {
    switch (QChar::direction(c)) {
      case QChar::DirR:
      case QChar::DirAL:
      case QChar::DirAN:
      case QChar::DirLRE:
      case QChar::DirLRO:
      case QChar::DirRLE:
      case QChar::DirRLO:
      case QChar::DirPDF:
      case QChar::DirLRI:
      case QChar::DirRLI:
      case QChar::DirFSI:
      case QChar::DirPDI:
        return true;
      default:
        break;
    }
  }
  return false;
}

bool isInvisible(char32_t c) {
  return has(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || QChar::category(c) == QChar::Other_Format;
}

bool mixesScripts(const QString& text) {
  const USpoofChecker* const checker = spoofChecker();
  if (!checker || text.isEmpty()) return false;
  UErrorCode status = U_ZERO_ERROR;
  const int32_t failed = uspoof_check2(checker, reinterpret_cast<const UChar*>(text.utf16()),
                                       static_cast<int32_t>(text.size()), nullptr, &status);
  return U_SUCCESS(status) && (failed & USPOOF_RESTRICTION_LEVEL) != 0;
}

QString skeletonOf(const QString& text) {
  const USpoofChecker* const checker = spoofChecker();
  if (!checker || text.isEmpty()) return QString();
  UErrorCode status = U_ZERO_ERROR;
  const auto* const units = reinterpret_cast<const UChar*>(text.utf16());
  const auto length = static_cast<int32_t>(text.size());
  const int32_t needed = uspoof_getSkeleton(checker, 0, units, length, nullptr, 0, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR) return QString();
  QString skeleton(needed, Qt::Uninitialized);
  status = U_ZERO_ERROR;
  uspoof_getSkeleton(checker, 0, units, length, reinterpret_cast<UChar*>(skeleton.data()), needed,
                     &status);
  return U_SUCCESS(status) ? skeleton : QString();
}

DrawnName drawnPart(const QString& name) {
  if (name.size() <= kLongestShownName) return {name, false};
  const QString head = name.left(kLongestShownUnits + 1);
  const Clusters clusters = clustersOf(head);
  qsizetype end = 0;
  int count = 0;
  // A boundary before the head's end is one of the whole name too.
  const bool whole = head.size() == name.size();
  for (int32_t at = clusters ? ubrk_next(clusters.get()) : UBRK_DONE;
       at != UBRK_DONE && (whole || at < head.size()) && count < kLongestShownName;
       at = ubrk_next(clusters.get()), ++count) {
    end = at;
  }
  if (end == name.size()) return {name, false};
  // One character longer than any a name has: cut between its code points.
  if (end == 0)
    end = head.at(kLongestShownUnits - 1).isHighSurrogate() ? kLongestShownUnits - 1
                                                            : kLongestShownUnits;
  return {name.left(end), true};
}

namespace {

// Runs drawn narrower than their characters apart are measured again as
// characters are added, at most so many times.
constexpr int kRunMeasures = 4;

}  // namespace

DrawnName fittingPart(const QString& text, const QFontMetricsF& metrics, double width) {
  const Clusters clusters = clustersOf(text);
  if (!clusters) return {text, false};
  double advance = 0;
  int measures = 0;
  for (int32_t from = ubrk_first(clusters.get()), to = ubrk_next(clusters.get()); to != UBRK_DONE;
       from = to, to = ubrk_next(clusters.get())) {
    advance += metrics.horizontalAdvance(text.mid(from, to - from));
    if (advance <= width || to == text.size()) continue;
    const QString part = text.left(to);
    if (++measures > kRunMeasures) return {part, true};
    advance = metrics.horizontalAdvance(part);
    if (advance > width) return {part, true};
  }
  return {text, false};
}

QString comparisonKey(const QString& name) {
  return skeletonOf(caseFolded(visibleLetters(drawnPart(name).text)));
}

QString escapedName(const QString& name) { return escapedOutsideEmoji(name); }

ShownNameParts shownNameParts(const QString& name) {
  const DrawnName drawn = drawnPart(name);
  return {escapedName(drawn.text), drawn.cut,
          mixesScripts(drawn.text) || !TeamNames::alike(name).empty()};
}

QString lookAlikeMark() { return QString::fromUtf16(kLookAlikeMarker); }

// The controls in a shown name are escaped already: only its letters and
// digits can reorder what is around it.
QString isolatedIfReordering(const QString& text) {
  if (!mayReorderAround(text)) return text;
  return QChar(0x2068) + text + QChar(0x2069);
}

QString shownName(const QString& name) {
  const ShownNameParts parts = shownNameParts(name);
  QString shown = parts.text;
  if (parts.cut) shown += QChar(kCutMarker);
  if (parts.marked) shown += lookAlikeMark();
  return isolatedIfReordering(shown);
}

QString isolatedName(const QString& name) {
  const QString shown = shownName(name);
  if (shown.startsWith(QChar(0x2068))) return shown;
  return QChar(0x2068) + shown + QChar(0x2069);
}

QString isolatedName(const std::string& name) { return isolatedName(toQString(name)); }

QString shownNameTip(const QString& name, const QString& id) {
  const QString drawn = drawnPart(name).text;
  QStringList lines;
  if (mixesScripts(drawn))
    lines.append(qtTrId("S_NAME_MIXES_SCRIPTS").arg(foreignLettersEscaped(drawn)));
  QStringList others;
  for (const TeamNames::Entry& other : TeamNames::alike(name, id)) {
    others.append(withEndsShown(foreignLettersEscaped(drawnPart(other.told).text)));
  }
  if (!others.isEmpty()) {
    lines.append(qtTrId("S_NAME_LOOKS_LIKE_ANOTHER").arg(others.join(QStringLiteral(", "))));
  }
  return lines.join(QLatin1Char('\n'));
}

QString shownNameTip(const std::string& name) { return shownNameTip(toQString(name)); }

QString shownNameTip(const BXCUser& user) {
  return shownNameTip(toQString(user.displayName()), TeamNames::idOf(user));
}

QString shownNameTip(const BXCChannel& channel) {
  return shownNameTip(toQString(channel.name()), TeamNames::idOf(channel));
}

QString shownName(const std::string& name) { return shownName(toQString(name)); }

QString literalTitle(const QString& text) {
  return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString characterAtIndex(const QString& text, size_t index) {
  QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
  qsizetype start = 0;
  for (size_t passed = 0; start >= 0 && start < text.size(); ++passed) {
    const qsizetype end = boundaries.toNextBoundary();
    if (end < 0) break;
    if (passed == index) return text.mid(start, end - start);
    start = end;
  }
  return QString();
}

bool isBlank(const QString& text) { return trimmed(text).isEmpty(); }

// QString's white space is exactly the set above.
QString trimmed(const QString& text) { return text.trimmed(); }

double heightWithWidth(const QString& text, double width, double fontSize) {
  // Qt would measure an empty text as one line.
  if (text.isEmpty()) return 0;
  QFont font = QGuiApplication::font();
  font.setPixelSize(pixelSize(fontSize));
  const QRectF limit(0, 0, std::max(0.0, width), std::numeric_limits<double>::max());
  return QFontMetricsF(font).boundingRect(limit, Qt::TextWordWrap, text).height();
}

}  // namespace bxk
