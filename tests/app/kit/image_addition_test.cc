#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <array>
#include <vector>

#include "app/kit/Additions/ImageAddition.h"

namespace {

// One colour for each of the nine parts, row by row from the top-left.
constexpr std::array<QRgb, 9> kPartColors = {
    0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF,
    0xFFFF00FF, 0xFF800000, 0xFF008000, 0xFF000080,
};

// Which of the three bands (0, 1, 2) a coordinate lies in, the bands
// starting at 0, `first` and `second`.
int Band(int at, int first, int second) { return at < first ? 0 : (at < second ? 1 : 2); }

// An image of size w x h whose nine parts, cut at columns x1, x2 and rows
// y1, y2, each have their own colour.
QImage NinePartImage(QSize size, int x1, int x2, int y1, int y2) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) {
      image.setPixel(x, y, kPartColors[Band(y, y1, y2) * 3 + Band(x, x1, x2)]);
    }
  }
  return image;
}

TEST(ImageAdditionTest, CentrePointStretchKeepsTheCornersAndStretchesTheRest) {
  // A 20 x 20 image cut at 10 and 11 both ways: the insets 10, 10, 9, 9.
  const QPixmap image = QPixmap::fromImage(NinePartImage({20, 20}, 10, 11, 10, 11));
  const QImage before = image.toImage();
  struct Case {
    QSize size;
    int x1, x2, y1, y2;  // where the parts meet in the result
  };
  const std::vector<Case> cases = {
      {{60, 40}, 10, 51, 10, 31},
      {{20, 20}, 10, 11, 10, 11},
      {{20, 100}, 10, 11, 10, 91},
  };
  for (const Case& c : cases) {
    const QImage result = bxk::stretchableImageByCenterPointWithSize(image, c.size).toImage();
    ASSERT_EQ(result.size(), c.size);
    EXPECT_EQ(result,
              NinePartImage(c.size, c.x1, c.x2, c.y1, c.y2).convertToFormat(result.format()))
        << c.size.width() << " x " << c.size.height();
  }
  EXPECT_EQ(image.toImage(), before) << "the receiver stays as it was";
}

TEST(ImageAdditionTest, InsetsCutTheNineParts) {
  // Insets top 3, left 4, bottom 5, right 6 of a 16 x 12 image.
  const QPixmap image = QPixmap::fromImage(NinePartImage({16, 12}, 4, 10, 3, 7));
  const QImage result =
      bxk::stretchableImageWithSize(image, {30, 20}, QMarginsF(4, 3, 6, 5)).toImage();
  EXPECT_EQ(result, NinePartImage({30, 20}, 4, 24, 3, 15).convertToFormat(result.format()));
}

TEST(ImageAdditionTest, EmptyTargetsGiveNullAndOddInputsDrawWhatFits) {
  const QPixmap image = QPixmap::fromImage(NinePartImage({20, 20}, 10, 11, 10, 11));
  for (const QSize size : {QSize(0, 10), QSize(10, 0), QSize(-5, 5), QSize(-1, -1)}) {
    EXPECT_TRUE(bxk::stretchableImageByCenterPointWithSize(image, size).isNull())
        << size.width() << " x " << size.height();
  }
  const QImage nothing = bxk::stretchableImageByCenterPointWithSize(QPixmap(), {8, 8}).toImage();
  ASSERT_EQ(nothing.size(), QSize(8, 8));
  EXPECT_EQ(nothing.pixel(4, 4), 0u) << "an empty image stretches to a transparent one";

  // Smaller than the corners: the parts with no room are left out, the
  // corners overlap.
  const QImage small = bxk::stretchableImageByCenterPointWithSize(image, {5, 5}).toImage();
  ASSERT_EQ(small.size(), QSize(5, 5));
  EXPECT_EQ(qAlpha(small.pixel(0, 0)), 255);

  const QPixmap negativeInsets =
      bxk::stretchableImageWithSize(image, {30, 30}, QMarginsF(-5, -5, -5, -5));
  EXPECT_EQ(negativeInsets.size(), QSize(30, 30));
}

TEST(ImageAdditionTest, ThreePartsAreLeftPlusMiddlePlusRightWide) {
  // 30 x 10: caps of 4 columns whose every column has its own colour, a
  // middle of one colour.
  QImage source(30, 10, QImage::Format_ARGB32_Premultiplied);
  for (int x = 0; x < source.width(); ++x) {
    const QRgb column = x < 4 ? qRgb(10 * x, 0, 0) : (x >= 26 ? qRgb(0, 0, 10 * x) : 0xFF00FF00);
    for (int y = 0; y < source.height(); ++y) source.setPixel(x, y, column);
  }
  const QImage result =
      bxk::stretchableImageWithLeftCapWidth(QPixmap::fromImage(source), 4, 50, 4).toImage();
  ASSERT_EQ(result.size(), QSize(58, 10));
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(result.pixel(x, y), source.pixel(x, y)) << x << "," << y;
    for (int x = 4; x < 54; ++x) EXPECT_EQ(result.pixel(x, y), 0xFF00FF00) << x << "," << y;
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(result.pixel(54 + x, y), source.pixel(26 + x, y)) << 54 + x << "," << y;
    }
  }
}

TEST(ImageAdditionTest, ThreePartsWithNoWidthOrNoImageAreNull) {
  const QPixmap image(30, 10);
  struct Case {
    float left, middle, right;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{4, -10, 4}, Case{-1, 0, 0}, Case{1e30f, 1, 1}}) {
    EXPECT_TRUE(bxk::stretchableImageWithLeftCapWidth(image, c.left, c.middle, c.right).isNull())
        << c.left << " + " << c.middle << " + " << c.right;
  }
  EXPECT_TRUE(bxk::stretchableImageWithLeftCapWidth(QPixmap(), 4, 4, 4).isNull());
  EXPECT_EQ(bxk::stretchableImageWithLeftCapWidth(image, 40, 2, 40).width(), 82)
      << "caps wider than the image still make the sum";
  EXPECT_EQ(bxk::stretchableImageWithLeftCapWidth(image, 2.5f, 3, 2).width(), 8);
}

}  // namespace
