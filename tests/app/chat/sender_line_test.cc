#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QLabel>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/chat/BXKAttributedLabel.h"
#include "app/chat/ChatCellFactory.h"
#include "app/chat/ChatTextCellView.h"
#include "app/kit/Additions/StringAddition.h"
#include "app/kit/TeamNames.h"
#include "support/seeded_draw.h"
#include "tests/app/support/app_test.h"

namespace brixo::test {
namespace {

const QString kTime = QStringLiteral("15:10");
const QChar kCut(0x2026);
const QChar kMark(0x26A0);
// A glyph's edges are fractions of a pixel; the labels' are whole ones.
constexpr double kSlack = 1;

// What the sender line draws, in the cell's coordinates, read from the
// name label's text layout and the time label's painted text.
struct DrawnLine {
  QString text;   // the name label's
  QRectF label;   // the name label's rectangle
  QRectF glyphs;  // every glyph of the name label
  QRectF name;    // the glyphs before the mark
  std::optional<QRectF> mark;
  std::optional<QRectF> cut;
  QString time;
  QRectF timeText;
};

QRectF GlyphsOf(const QTextLayout& layout, QPointF origin, qsizetype from, qsizetype length) {
  QRectF bounds;
  for (const QGlyphRun& run : layout.glyphRuns(static_cast<int>(from), static_cast<int>(length))) {
    bounds |= run.boundingRect();
  }
  return bounds.isNull() ? bounds : bounds.translated(origin);
}

DrawnLine Drawn(ChatTextCellView& cell) {
  DrawnLine drawn;
  BXKAttributedLabel& label = *cell.nameLabel();
  drawn.text = label.stringValue();
  drawn.label = QRectF(label.geometry());
  const QTextBlock block = label.document().firstBlock();
  const QTextLayout& layout = *block.layout();
  const QPointF origin = layout.position() + QPointF(label.pos());
  drawn.glyphs = GlyphsOf(layout, origin, 0, drawn.text.size());
  const qsizetype mark = drawn.text.indexOf(kMark);
  drawn.name = GlyphsOf(layout, origin, 0, mark < 0 ? drawn.text.size() : mark - 1);
  if (mark >= 0) drawn.mark = GlyphsOf(layout, origin, mark, 1);
  if (const qsizetype cut = drawn.text.indexOf(kCut); cut >= 0) {
    drawn.cut = GlyphsOf(layout, origin, cut, 1);
  }
  const QLabel& time = *cell.timeLabel();
  drawn.time = time.text();
  const QRect painted = QApplication::style()->itemTextRect(
      time.fontMetrics(), time.contentsRect(),
      QStyle::visualAlignment(time.layoutDirection(), time.alignment()).toInt(), true, time.text());
  drawn.timeText = QRectF(painted.translated(time.pos()));
  return drawn;
}

bool Inside(const QRectF& inner, const QRectF& outer) {
  return inner.left() >= outer.left() - kSlack && inner.right() <= outer.right() + kSlack;
}

// What every sender line holds to: the time whole, on the cell and after
// the name in reading order; every glyph of the name label inside it, so
// that nothing of it is clipped; the mark after the name when marked; "…"
// when, and only when, the name is cut.
void ExpectSoundLine(ChatTextCellView& cell, const QString& name, Qt::LayoutDirection direction) {
  const DrawnLine drawn = Drawn(cell);
  SCOPED_TRACE(testing::Message() << drawn.text.toStdString() << " cell " << cell.width()
                                  << " label " << drawn.label.left() << ".." << drawn.label.right()
                                  << " glyphs " << drawn.glyphs.left() << ".."
                                  << drawn.glyphs.right());
  EXPECT_EQ(drawn.time, kTime);
  EXPECT_GE(drawn.timeText.width(),
            QFontMetricsF(cell.timeLabel()->font()).horizontalAdvance(kTime));
  EXPECT_TRUE(Inside(drawn.timeText, QRectF(0, 0, cell.width(), 1))) << "the time is on the cell";
  EXPECT_TRUE(Inside(drawn.glyphs, drawn.label)) << "nothing of the name is clipped";
  const bool leftToRight = direction == Qt::LeftToRight;
  if (!drawn.glyphs.isNull()) {
    if (leftToRight) {
      EXPECT_GE(drawn.timeText.left(), drawn.glyphs.right()) << "the time after the name";
    } else {
      EXPECT_LE(drawn.timeText.right(), drawn.glyphs.left()) << "the time after the name";
    }
  }
  const bxk::ShownNameParts parts = bxk::shownNameParts(name);
  ASSERT_EQ(drawn.mark.has_value(), parts.marked);
  if (drawn.mark) {
    EXPECT_FALSE(drawn.mark->isEmpty()) << "the mark draws";
    if (!drawn.name.isNull()) {
      EXPECT_TRUE(leftToRight ? drawn.mark->left() >= drawn.name.right() - kSlack
                              : drawn.mark->right() <= drawn.name.left() + kSlack)
          << "the mark after the name";
    }
  }
  // The name as drawn, without isolation, "…" and mark.
  QString shown = drawn.text;
  if (drawn.mark) shown.chop(bxk::lookAlikeMark().size());
  shown.remove(QChar(0x2068)).remove(QChar(0x2069));
  if (drawn.cut) {
    EXPECT_FALSE(drawn.cut->isEmpty()) << "\"…\" draws";
    ASSERT_TRUE(shown.endsWith(kCut));
    shown.chop(1);
    EXPECT_TRUE(parts.text.startsWith(shown));
    EXPECT_LT(shown.size(), parts.text.size() + (parts.cut ? 1 : 0));
  } else {
    EXPECT_EQ(shown, parts.text) << "a name not cut shows whole";
  }
}

std::unique_ptr<ChatTextCellView> Line(const QString& name, int width,
                                       Qt::LayoutDirection direction) {
  auto cell = ChatCellFactory::makeTextCell();
  cell->setLayoutDirection(direction);
  cell->resize(width, 55);
  cell->showSenderLine(name, kTime);
  return cell;
}

class SenderLineTest : public AppTest {
 protected:
  void TearDown() override {
    TeamNames::set({});
    AppTest::TearDown();
  }
};

// Left-to-right, right-to-left and mixed names, short and longer than the
// line, marked (mixing scripts, or like another member's name) and not, at
// three widths and in either direction of the app.
TEST_F(SenderLineTest, TheTimeIsWholeAfterTheNameAndTheMarkAndCutShow) {
  TeamNames::set(
      {{QStringLiteral("user:u1"), QStringLiteral("Alice Demo"), QStringLiteral("@alice")},
       {QStringLiteral("user:u2"), QStringLiteral("Alice  Demo"), QStringLiteral("@al")}});
  struct Case {
    QString name;
    std::optional<bool> cut;  // at every width: longer or shorter than any of the lines
  };
  const QString arabic = QStringLiteral("\u0645\u062D\u0645\u062F \u0639\u0644\u064A");
  const QString hebrew = QStringLiteral("\u05D3\u05E0\u05D9");
  const std::vector<Case> cases = {
      {QStringLiteral("Bob"), false},
      {arabic, false},
      {QStringLiteral("Bob ") + hebrew, false},
      {arabic + QStringLiteral(" 42"), false},
      {QStringLiteral("B\u043Eb"), false},    // marked: mixes scripts
      {QStringLiteral("Alice Demo"), false},  // marked: like another member
      {QStringLiteral("B\u043Eb Builder xxxxx"), std::nullopt},
      {QString(690, QLatin1Char('W')), true},
      {QString(150, QChar(0x0645)) + QString(150, QChar(0x0628)), true},
      {(arabic + QStringLiteral(" Bob ")).repeated(20), true},
      {QStringLiteral("B\u043Eb ").repeated(100), true},
      {QStringLiteral("\u202Eevil").repeated(60), true},
  };
  for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
    for (const int width : {260, 480, 900}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name.left(40).toStdString() << " at " << width
                                        << (direction == Qt::LeftToRight ? " ltr" : " rtl"));
        const auto cell = Line(c.name, width, direction);
        ExpectSoundLine(*cell, c.name, direction);
        const DrawnLine drawn = Drawn(*cell);
        if (c.cut) {
          EXPECT_EQ(drawn.cut.has_value(), *c.cut);
        }
        if (c.name.startsWith(QStringLiteral("B\u043Eb Builder")) ||
            c.name == QStringLiteral("Alice Demo")) {
          EXPECT_TRUE(drawn.mark.has_value());
        }
      }
    }
  }
}

// A line laid out again as the cell narrows, widens or turns direction
// still holds: the cut is made for the width and direction it shows at.
TEST_F(SenderLineTest, TheLineIsLaidOutAgainForEachWidthAndDirection) {
  const QString name = QStringLiteral("\u0645\u062D\u0645\u062F B\u043Eb ").repeated(8);
  // A shown child hears of each new size at once.
  QWidget window;
  window.resize(1000, 100);
  auto cell = Line(name, 900, Qt::LeftToRight);
  cell->setParent(&window);
  cell->show();
  window.show();
  for (const int width : {300, 700, 260}) {
    cell->resize(width, 55);
    ExpectSoundLine(*cell, name, Qt::LeftToRight);
  }
  cell->setLayoutDirection(Qt::RightToLeft);
  ExpectSoundLine(*cell, name, Qt::RightToLeft);
  const QString wide = Drawn(*cell).text;
  cell->resize(600, 55);
  ExpectSoundLine(*cell, name, Qt::RightToLeft);
  EXPECT_GT(Drawn(*cell).text.size(), wide.size()) << "a wider line shows more of the name";
}

// Generated names of every script, emoji, marks, controls and lengths, at
// any width and direction.
TEST_F(SenderLineTest, GeneratedNamesKeepTheLineSound) {
  const std::vector<std::string> pieces = {
      "Bob",
      "a",
      " ",
      "\xD0\xBE",
      "\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF",
      "42",
      "\xD9\xA4\xD9\xA2",
      "\xD7\x93\xD7\xA0\xD7\x99",
      "\xF0\x9F\x98\x80",
      "e\xCC\x81",
      "\xE2\x80\xAE",
      "\xE2\x81\xA7",
      "\xE2\x80\x8D",
      "\xEF\xB8\x8F",
      "\xE6\xBC\xA2",
      "W",
      "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA",
      "(",
      ")",
  };
  SeededDraw draw(115);
  for (int round = 0; round < 150; ++round) {
    std::string name;
    const int count = 1 + draw.Below(draw.Below(4) == 0 ? 300 : 8);
    for (int i = 0; i < count; ++i) name += draw.Pick(pieces);
    const int width = 240 + draw.Below(800);
    const Qt::LayoutDirection direction = draw.Below(2) ? Qt::LeftToRight : Qt::RightToLeft;
    SCOPED_TRACE(testing::Message() << "round " << round << " width " << width);
    const QString text = QString::fromStdString(name);
    ExpectSoundLine(*Line(text, width, direction), text, direction);
  }
}

}  // namespace
}  // namespace brixo::test
