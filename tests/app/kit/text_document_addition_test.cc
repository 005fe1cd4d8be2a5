/*
 * Checks the bxk helpers that set or remove colour, font and link styling over a cursor's range or
 * a whole QTextDocument, and the one that colours a button's title. The document tests build a
 * short text, lay down formats with mergeCharFormat, call a helper and read the formats back one
 * character at a time. Positions are character offsets in which a line break takes one, and the
 * end of a range is exclusive.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include "app/kit/Additions/ButtonAddition.h"
#include "app/kit/Additions/TextDocumentAddition.h"

namespace {

// QRgb is laid out as 0xAARRGGBB and is compared with QColor::rgba(), which includes alpha, so the
// leading FF is part of the match.
constexpr QRgb kLinkColor = 0xFF51BCB6;

QTextCursor Range(QTextDocument& document, int from, int to) {
  QTextCursor cursor(&document);
  cursor.setPosition(from);
  cursor.setPosition(to, QTextCursor::KeepAnchor);
  return cursor;
}

// The format of the character at `position`.
QTextCharFormat FormatAt(QTextDocument& document, int position) {
  // charFormat() describes the character before the cursor's position, so the selection ends one
  // past `position`. At the start of a non-empty block Qt reads the character after it instead, so
  // asking about a line break followed by text gives the next line's first character.
  return Range(document, position, position + 1).charFormat();
}

TEST(TextDocumentAdditionTest, TextColourIsReplacedOrRemovedOverTheRangeOnly) {
  // a and b are at 0 and 1, the block separator at 2, c and d at 3 and 4. So 0 to 5 covers the
  // whole text, and 1 to 4 leaves out a and d.
  QTextDocument document(QStringLiteral("ab\ncd"));
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  Range(document, 0, 5).mergeCharFormat(bold);
  bxk::setTextColor(document, Qt::red);

  // "b\nc" spans two blocks.
  bxk::setTextColor(Range(document, 1, 4), QColor(Qt::blue));
  EXPECT_EQ(FormatAt(document, 0).foreground().color(), QColor(Qt::red));
  EXPECT_EQ(FormatAt(document, 1).foreground().color(), QColor(Qt::blue));
  EXPECT_EQ(FormatAt(document, 3).foreground().color(), QColor(Qt::blue));
  EXPECT_EQ(FormatAt(document, 4).foreground().color(), QColor(Qt::red));

  bxk::setTextColor(Range(document, 1, 4), std::nullopt);
  for (const int position : {1, 3}) {
    EXPECT_FALSE(FormatAt(document, position).hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_EQ(FormatAt(document, position).fontWeight(), QFont::Bold) << "other styles stay";
  }
  EXPECT_EQ(FormatAt(document, 4).foreground().color(), QColor(Qt::red));
}

TEST(TextDocumentAdditionTest, FontIsReplacedOrRemovedAndDecorationsStay) {
  QTextDocument document(QStringLiteral("abc"));
  QTextCharFormat styled;
  styled.setFontWeight(QFont::Bold);
  styled.setFontItalic(true);
  styled.setFontPointSize(30);
  styled.setFontUnderline(true);
  styled.setFontStrikeOut(true);
  styled.setForeground(Qt::red);
  Range(document, 0, 3).mergeCharFormat(styled);

  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(14);
  bxk::setFont(Range(document, 0, 2), font);
  const QTextCharFormat replaced = FormatAt(document, 0);
  EXPECT_EQ(replaced.font().pixelSize(), 14);
  // Pixel size and point size are separate format properties, so the old 30 points must be removed
  // and not just joined by the new 14 pixels.
  EXPECT_FALSE(replaced.hasProperty(QTextFormat::FontPointSize));
  EXPECT_EQ(replaced.fontWeight(), QFont::Normal);
  EXPECT_FALSE(replaced.fontItalic());
  EXPECT_TRUE(replaced.fontUnderline());
  EXPECT_TRUE(replaced.fontStrikeOut());
  EXPECT_EQ(replaced.foreground().color(), QColor(Qt::red));
  EXPECT_EQ(FormatAt(document, 2).fontPointSize(), 30) << "outside the range";

  bxk::setFont(Range(document, 0, 3), std::nullopt);
  for (const int position : {0, 2}) {
    const QTextCharFormat removed = FormatAt(document, position);
    EXPECT_FALSE(removed.hasProperty(QTextFormat::FontPixelSize));
    EXPECT_FALSE(removed.hasProperty(QTextFormat::FontPointSize));
    EXPECT_FALSE(removed.hasProperty(QTextFormat::FontWeight));
    EXPECT_FALSE(removed.hasProperty(QTextFormat::FontFamilies));
    EXPECT_TRUE(removed.fontUnderline());
    EXPECT_TRUE(removed.fontStrikeOut());
  }

  bxk::setFont(document, font);
  EXPECT_EQ(FormatAt(document, 2).font().pixelSize(), 14);
}

TEST(TextDocumentAdditionTest, LinksAreColouredWithoutUnderlineWithOrWithoutAnAddress) {
  QTextDocument document(QStringLiteral("see https://a.example now"));
  QTextCharFormat underlined;
  underlined.setFontUnderline(true);
  underlined.setForeground(Qt::red);
  Range(document, 0, 25).mergeCharFormat(underlined);

  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  Range(document, 12, 25).mergeCharFormat(bold);

  // Over two runs of formats, undone in one step.
  bxk::setLinkString(Range(document, 4, 21), QStringLiteral("https://a.example"));
  // The link covers 4 to 21 and bold begins at 12, so characters 4 and 20 sit in different format
  // runs. If each run were its own undo step, one of the two would still be an anchor here.
  document.undo();
  for (const int position : {4, 20}) {
    EXPECT_FALSE(FormatAt(document, position).isAnchor()) << position;
    EXPECT_TRUE(FormatAt(document, position).fontUnderline()) << position;
    EXPECT_EQ(FormatAt(document, position).foreground().color(), QColor(Qt::red)) << position;
  }
  bxk::setLinkString(Range(document, 4, 21), QStringLiteral("https://a.example"));
  for (const int position : {4, 20}) {
    const QTextCharFormat link = FormatAt(document, position);
    EXPECT_TRUE(link.isAnchor()) << position;
    EXPECT_EQ(link.anchorHref(), QStringLiteral("https://a.example")) << position;
    EXPECT_EQ(link.foreground().color().rgba(), kLinkColor) << position;
    EXPECT_EQ(link.underlineStyle(), QTextCharFormat::NoUnderline) << position;
  }
  EXPECT_EQ(FormatAt(document, 20).fontWeight(), QFont::Bold);
  EXPECT_FALSE(FormatAt(document, 21).isAnchor());
  EXPECT_FALSE(FormatAt(document, 2).isAnchor());
  EXPECT_TRUE(FormatAt(document, 2).fontUnderline());

  // No range: the whole text; no address: colour and underline only.
  bxk::setLinkString(QTextCursor(&document), std::nullopt);
  // 0 and 24 are the first and last of the 25 characters. Both lie outside the earlier link, so
  // they have the link colour only if the whole text was reached.
  for (const int position : {0, 24}) {
    const QTextCharFormat format = FormatAt(document, position);
    EXPECT_EQ(format.foreground().color().rgba(), kLinkColor) << position;
    EXPECT_EQ(format.underlineStyle(), QTextCharFormat::NoUnderline) << position;
    EXPECT_FALSE(format.isAnchor()) << position;
  }
  EXPECT_EQ(FormatAt(document, 10).anchorHref(), QStringLiteral("https://a.example"))
      << "an earlier link stays";
}

TEST(TextDocumentAdditionTest, EmptyDocumentsAndDetachedCursorsAreLeftAlone) {
  QTextDocument empty;
  bxk::setLinkString(QTextCursor(&empty), QStringLiteral("https://a.example"));
  bxk::setTextColor(empty, Qt::red);
  bxk::setFont(empty, QFont());
  EXPECT_TRUE(empty.isEmpty());
  // A default QTextCursor belongs to no document. Nothing is expected after these calls, so the
  // check is that they return.
  bxk::setLinkString(QTextCursor(), QStringLiteral("x"));
  bxk::setTextColor(QTextCursor(), Qt::red);
  bxk::setFont(QTextCursor(), std::nullopt);
}

TEST(ButtonAdditionTest, TitleColourChangesAndFontStays) {
  QPushButton button(QStringLiteral("MMMM"));
  QFont font = button.font();
  font.setPixelSize(24);
  font.setBold(true);
  button.setFont(font);
  button.resize(120, 40);
  bxk::setTextColor(button, QColor(0xE0, 0x10, 0x10));

  EXPECT_EQ(button.font(), font);
  EXPECT_EQ(button.palette().color(QPalette::Active, QPalette::ButtonText),
            QColor(0xE0, 0x10, 0x10));
  // The palette entry alone doesn't show that the style draws with it, so the rendered pixels are
  // counted. The set colour, (224, 16, 16), passes the thresholds below; glyph edges blended with
  // the background may not, hence a minimum and no exact count.
  const QImage shot = button.grab().toImage();
  int red = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      const QColor pixel = shot.pixelColor(x, y);
      if (pixel.red() > 180 && pixel.green() < 80 && pixel.blue() < 80) ++red;
    }
  }
  EXPECT_GT(red, 40) << "the title is drawn in the colour";
}

}  // namespace
