#include "app/channels/AvatarInitials.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "app/kit/Additions/StringAddition.h"
#include "cocoa/BXCUser.h"

namespace {

constexpr std::array<QRgb, 8> kInitialColours = {0x5FA8D3, 0xE07A5F, 0x81B29A, 0xD4A63A,
                                                 0x9B8BC4, 0x51BCB6, 0xC98BB9, 0x7D8597};

// An initial draws its base character and at most so many code points
// after it: marks (a Vietnamese letter holds two), or a syllable's jamo.
constexpr qsizetype kMarksOfAnInitial = 3;

// The base code point and its first marks, capitalised one to one: "ß"
// stays one letter, not "SS".
QString shortInitial(const QString& text, qsizetype start, qsizetype end) {
  QList<uint> points = QStringView(text).mid(start, end - start).toUcs4();
  points.resize(std::min<qsizetype>(points.size(), 1 + kMarksOfAnInitial));
  points[0] = QChar::toUpper(points[0]);
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), points.size());
}

// Only the part of a name a line draws is searched, so a name of any
// length costs the same.
QString firstInitial(const QString& name) {
  const QString text = bxk::drawnPart(name).text;
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  qsizetype start = 0;
  for (qsizetype end = graphemes.toNextBoundary(); end > 0; end = graphemes.toNextBoundary()) {
    const char32_t first = QStringView(text).mid(start, end - start).toUcs4().value(0);
    if (QChar::isLetterOrNumber(first)) return shortInitial(text, start, end);
    start = end;
  }
  return QString();
}

// A name's first UTF-8 bytes, enough for what a line draws, cut before a
// character's first byte.
QString headOf(const std::string& name) {
  constexpr size_t kBytesOfALine = 4 * 1024;
  size_t end = std::min(name.size(), kBytesOfALine);
  if (end < name.size()) {
    while (end > 0 && (static_cast<uint8_t>(name[end]) & 0xC0) == 0x80) --end;
  }
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(end));
}

// The same colour for a member wherever and whenever it is drawn.
QColor colourOf(const std::string& userID) {
  uint32_t hash = 2166136261u;
  for (const char byte : userID) hash = (hash ^ static_cast<uint8_t>(byte)) * 16777619u;
  return QColor(kInitialColours[hash % kInitialColours.size()]);
}

}  // namespace

QString AvatarInitials::initialOf(const QString& displayName, const QString& name) {
  const QString initial = firstInitial(displayName);
  return initial.isEmpty() ? firstInitial(name) : initial;
}

QPixmap AvatarInitials::picture(const BXCUser& user, QSize side, double scale) {
  QPixmap pixmap(side * scale);
  pixmap.setDevicePixelRatio(scale);
  pixmap.fill(colourOf(user.userID()));
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::TextAntialiasing);
  QFont font = painter.font();
  font.setPixelSize(side.height() / 2);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRect(QPoint(0, 0), side), Qt::AlignCenter,
                   initialOf(headOf(user.displayName()), headOf(user.name())));
  return pixmap;
}
