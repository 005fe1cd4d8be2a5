#include "app/kit/Additions/StringAddition.h"

#include <unicode/uscript.h>
#include <unicode/uspoof.h>

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRectF>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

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

// Drawn after a name that mixes scripts: a warning sign.
constexpr char16_t kMixedScriptsMarker[] = u" \u26A0";

QString escapeOf(char32_t c) {
  return QStringLiteral("[U+%1]").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
}

// `escapes` decides per character whether it shows as its escape.
template <typename Escapes>
QString escaped(const QString& text, Escapes escapes) {
  QString shown;
  shown.reserve(text.size());
  for (qsizetype at = 0; at < text.size();) {
    const char32_t c = text.at(at).isHighSurrogate() && at + 1 < text.size()
                           ? QChar::surrogateToUcs4(text.at(at), text.at(at + 1))
                           : text.at(at).unicode();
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

}  // namespace

bool isInvisible(char32_t c) {
  return QChar::category(c) == QChar::Other_Format || c == 0x115F || c == 0x1160 || c == 0x3164;
}

bool mixesScripts(const QString& text) {
  const USpoofChecker* const checker = spoofChecker();
  if (!checker || text.isEmpty()) return false;
  UErrorCode status = U_ZERO_ERROR;
  const int32_t failed = uspoof_check2(checker, reinterpret_cast<const UChar*>(text.utf16()),
                                       static_cast<int32_t>(text.size()), nullptr, &status);
  return U_SUCCESS(status) && (failed & USPOOF_RESTRICTION_LEVEL) != 0;
}

QString escapedName(const QString& name) { return escaped(name, isInvisible); }

QString shownName(const QString& name) {
  const QString shown = escapedName(name);
  return mixesScripts(name) ? shown + QString::fromUtf16(kMixedScriptsMarker) : shown;
}

QString isolatedName(const QString& name) {
  return QChar(0x2068) + shownName(name) + QChar(0x2069);
}

QString isolatedName(const std::string& name) { return isolatedName(toQString(name)); }

QString shownNameTip(const QString& name) {
  if (!mixesScripts(name)) return QString();
  const UScriptCode main = mainScriptOf(name);
  const QString letters = escaped(name, [main](char32_t c) {
    const UScriptCode script = scriptOf(c);
    return isInvisible(c) || (hasScriptOfItsOwn(script) && script != main);
  });
  return qtTrId("S_NAME_MIXES_SCRIPTS").arg(letters);
}

QString shownNameTip(const std::string& name) { return shownNameTip(toQString(name)); }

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
