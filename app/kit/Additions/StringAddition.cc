#include "app/kit/Additions/StringAddition.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRectF>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <limits>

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

bool reordersText(char16_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

QString shownName(const QString& name) {
  QString shown;
  shown.reserve(name.size());
  for (const QChar c : name) {
    if (reordersText(c.unicode())) {
      shown += QStringLiteral("[U+%1]").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    } else {
      shown += c;
    }
  }
  return shown;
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
