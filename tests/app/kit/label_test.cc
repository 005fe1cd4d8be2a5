#include <gtest/gtest.h>

#include <QFont>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QWidget>
#include <string>
#include <vector>

#include "app/kit/Additions/StringAddition.h"
#include "app/kit/Views/BXKLabel.h"
#include "app/kit/Views/LabelTruncation.h"
#include "tests/app/support/widget_pixels.h"

namespace {

using brixo::test::InkBounds;
using brixo::test::RenderOwnPixels;

// Full blocks fill the whole line, ascent to descent, so their ink shows
// where the line box is.
const QString kBlocks = QString::fromUtf8("\u2588\u2588\u2588");

std::unique_ptr<BXKLabel> MakeLabel(const QString& text, Qt::Alignment alignment, QSize size) {
  auto label = std::make_unique<BXKLabel>();
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(14);
  label->setFont(font);
  label->setText(text);
  label->setAlignment(alignment);
  label->resize(size);
  return label;
}

TEST(BXKLabelTest, OneLineSitsInTheVerticalMiddleWhateverTheAlignment) {
  struct Case {
    Qt::Alignment alignment;
    bool atLeft;
  };
  const std::vector<Case> cases = {
      {Qt::AlignLeft | Qt::AlignTop, true},
      {Qt::AlignLeft, true},
      {Qt::AlignHCenter | Qt::AlignBottom, false},
      {Qt::AlignRight | Qt::AlignVCenter, false},
  };
  for (const Case& c : cases) {
    const auto label = MakeLabel(kBlocks, c.alignment, {200, 30});
    const QRect ink = InkBounds(RenderOwnPixels(*label));
    ASSERT_FALSE(ink.isEmpty());
    const int above = ink.top();
    const int below = label->height() - 1 - ink.bottom();
    EXPECT_LE(std::abs(above - below), 1) << "above " << above << ", below " << below;
    EXPECT_GT(above, 3) << "not at the top";
    EXPECT_EQ(ink.left() == 0, c.atLeft) << "the horizontal alignment stays";
    EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask,
              c.alignment & Qt::AlignHorizontal_Mask);
  }
  const auto centred = MakeLabel(kBlocks, Qt::AlignHCenter, {200, 30});
  const QRect ink = InkBounds(RenderOwnPixels(*centred));
  EXPECT_LE(std::abs(ink.left() - (199 - ink.right())), 1) << "centred across as well";
}

TEST(BXKLabelTest, TextTallerThanTheLabelOverflowsEvenly) {
  // Four lines, about 65 px, in 40: the first and the last line each show
  // their inner part, as much of one as of the other.
  const QString text = QString::fromUtf8("\u2588\n\n\n\u2588");
  const auto label = MakeLabel(text, Qt::AlignLeft | Qt::AlignTop, {40, 40});
  const QImage shot = RenderOwnPixels(*label);
  const auto inkedRows = [&shot](int from, int to) {
    int rows = 0;
    for (int y = from; y < to; ++y)
      rows += InkBounds(shot.copy(0, y, shot.width(), 1)).isEmpty() ? 0 : 1;
    return rows;
  };
  const int top = inkedRows(0, 20);
  const int bottom = inkedRows(20, 40);
  EXPECT_GT(top, 0);
  EXPECT_LT(top, 10) << "the first line starts above the label";
  EXPECT_LE(std::abs(top - bottom), 1) << "top " << top << ", bottom " << bottom;
}

TEST(BXKLabelTest, TitleRectMovesOnlyTheTopToTheMiddle) {
  const QRectF bounds(0, 10, 100, 30);
  const QRectF platform(2, 12, 96, 26);
  struct Case {
    double textHeight;
    double top;
  };
  for (const Case& c : {Case{0, 25}, Case{14, 18}, Case{30, 10}, Case{40, 5}}) {
    const QRectF rect = BXKLabel::titleRect(bounds, platform, c.textHeight);
    EXPECT_DOUBLE_EQ(rect.top(), c.top) << c.textHeight;
    EXPECT_EQ(rect.left(), platform.left());
    EXPECT_EQ(rect.width(), platform.width());
    EXPECT_EQ(rect.height(), platform.height());
  }
}

TEST(BXKLabelTest, PlainTextWithoutFrameAndEmptyDrawsNothing) {
  const auto empty = MakeLabel(QString(), Qt::AlignLeft, {100, 30});
  EXPECT_TRUE(InkBounds(RenderOwnPixels(*empty)).isEmpty());
  EXPECT_EQ(empty->frameShape(), QFrame::NoFrame);
  EXPECT_EQ(empty->textInteractionFlags(), Qt::NoTextInteraction);

  // Markup is shown as it is, not as formatting.
  const auto markup = MakeLabel(QStringLiteral("<b>x</b>"), Qt::AlignLeft, {200, 30});
  const auto plain = MakeLabel(QStringLiteral("x"), Qt::AlignLeft, {200, 30});
  EXPECT_EQ(markup->textFormat(), Qt::PlainText);
  EXPECT_GT(InkBounds(RenderOwnPixels(*markup)).width(),
            4 * InkBounds(RenderOwnPixels(*plain)).width());
}

// A single-line label cut by its width ends with an ellipsis and draws no
// glyph past its edge; one wide enough shows its whole text; in a layout it
// gives way to its neighbours.
TEST(LabelTruncationTest, ACutLabelEndsWithAnEllipsis) {
  const QString name = QStringLiteral("#<b>hostile</b> & <i>co</i> and a long topic");
  QLabel label;
  label.setTextFormat(Qt::PlainText);
  label.setText(name);
  LabelTruncation::install(label);
  const struct {
    int width;
    bool whole;
  } cases[] = {{label.sizeHint().width() + 20, true}, {90, false}, {30, false}};
  for (const auto& c : cases) {
    label.resize(c.width, label.sizeHint().height());
    const QString shown = LabelTruncation::shownText(label);
    if (c.whole) {
      EXPECT_EQ(shown, name);
      continue;
    }
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << c.width << " " << shown.toStdString();
    EXPECT_LE(label.fontMetrics().horizontalAdvance(shown), c.width);
    QLabel drawn(shown);
    drawn.setTextFormat(Qt::PlainText);
    drawn.resize(label.size());
    EXPECT_EQ(RenderOwnPixels(label), RenderOwnPixels(drawn)) << "what shows is the cut text";
  }

  QWidget bar;
  auto* const layout = new QHBoxLayout(&bar);
  auto* const title = new QLabel(name);
  LabelTruncation::install(*title);
  auto* const button = new QLabel(QStringLiteral("button"));
  layout->addWidget(title);
  layout->addWidget(button);
  bar.resize(120, 30);
  bar.show();
  EXPECT_LE(button->geometry().right(), bar.width() - 1) << "the neighbour stays inside";
}

// A label showing a name of 20,000 characters shows a line of it, cut at a
// character's end and marked by the ellipsis, no wider than the label.
TEST(LabelTruncationTest, AHugeNameShowsALineOfWholeCharacters) {
  const struct {
    std::u32string character;
    int units;
  } cases[] = {{U"\U0001F1E9", 4}, {U"a", 1}, {U"\u0645", 1}, {U"\U0001F44D\U0001F3FD", 4}};
  for (const auto& c : cases) {
    std::u32string name;
    for (int i = 0; i < 20000; ++i) name += c.character;
    QLabel label;
    label.setTextFormat(Qt::PlainText);
    label.setText(bxk::shownName(QString::fromStdU32String(name)));
    LabelTruncation::install(label);
    label.resize(150, label.sizeHint().height());
    const QString shown = LabelTruncation::shownText(label);
    SCOPED_TRACE(shown.toStdString());
    ASSERT_TRUE(shown.endsWith(QChar(0x2026)));
    QString head = shown.chopped(1);
    // Elision keeps a joining letter's joined form with a joiner.
    if (head.endsWith(QChar(0x200D))) head.chop(1);
    EXPECT_TRUE(label.text().startsWith(head));
    EXPECT_EQ((head.startsWith(QChar(0x2068)) ? head.size() - 1 : head.size()) % c.units, 0)
        << "whole characters";
    EXPECT_LE(label.fontMetrics().horizontalAdvance(shown), 150);
  }
}

}  // namespace
