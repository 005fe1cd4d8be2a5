#include "app/channels/AvatarInitials.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <array>
#include <string>

#include "app/kit/Additions/StringAddition.h"
#include "cocoa/BXCUser.h"

namespace {

constexpr std::array<QRgb, 8> kInitialColours = {0x5FA8D3, 0xE07A5F, 0x81B29A, 0xD4A63A,
                                                 0x9B8BC4, 0x51BCB6, 0xC98BB9, 0x7D8597};

QString firstInitial(const QString& text) {
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  qsizetype start = 0;
  for (qsizetype end = graphemes.toNextBoundary(); end > 0; end = graphemes.toNextBoundary()) {
    QList<uint> grapheme = text.mid(start, end - start).toUcs4();
    if (QChar::isLetterOrNumber(grapheme.value(0))) {
      // The one-to-one capital: "ß" stays one letter, not "SS".
      grapheme[0] = QChar::toUpper(grapheme[0]);
      return QString::fromUcs4(reinterpret_cast<const char32_t*>(grapheme.constData()),
                               grapheme.size());
    }
    start = end;
  }
  return QString();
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
                   initialOf(bxk::toQString(user.displayName()), bxk::toQString(user.name())));
  return pixmap;
}
