/*
 * Checks how numbers and text become a QColor. The two text readers differ on bad input:
 * colorWithHexString wants exactly six characters after trimming and prefixes, and otherwise gives
 * transparent black, while colorWithHex scans the leading hex digits it finds, takes a separate
 * alpha, and gives opaque black when there is no number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/kit/Additions/ColorAddition.h"

namespace {

constexpr QRgb kAccent = 0xFF51BCB6;
constexpr QRgb kClear = 0x00000000;
constexpr QRgb kBlack = 0xFF000000;

// Bits above the lowest 24 do not become alpha: 0x8051BCB6 loses its 0x80 and comes out as
// FF51BCB6, and -1, with all bits set, is opaque white.
TEST(ColorAdditionTest, NumbersKeepTheirLowest24BitsOpaque) {
  EXPECT_EQ(bxk::colorWithHexRGB(0x51BCB6).rgba(), kAccent);
  EXPECT_EQ(bxk::colorWithHexRGB(0xFF51BCB6).rgba(), kAccent);
  EXPECT_EQ(bxk::colorWithHexRGB(0x51BCB6), QColor(81, 188, 182, 255));
  EXPECT_EQ(bxk::colorFromInt(0x51BCB6).rgba(), kAccent);
  EXPECT_EQ(bxk::colorFromInt(-1).rgba(), 0xFFFFFFFFu);
  EXPECT_EQ(bxk::colorFromInt(static_cast<int32_t>(0x8051BCB6)).rgba(), kAccent);
}

TEST(ColorAdditionTest, HexStrings) {
  struct Case {
    const char* text;
    QRgb rgba;
  };
  // A 0x prefix comes off before a #, so 0X#51BCB6 passes while #0X51BCB6 is left two characters
  // too long. Six characters are read as pairs, each up to its first non-hex character: 1G2H3I
  // gives 01, 02, 03.
  const std::vector<Case> cases = {
      {"#51bcb6", kAccent},
      {"51BCB6", kAccent},
      {" 0x51bcb6 \n", kAccent},
      {"0X#51BCB6", kAccent},
      {"\t#51BcB6\r\n", kAccent},
      {"#FFF", kClear},
      {"#FFFFF", kClear},
      {"#0X51BCB6", kClear},
      {"#51BCB6FF", kClear},
      {"0x#51BCB", kClear},
      {"", kClear},
      {"      ", kClear},
      {"GG0000", kBlack},
      {"1G2H3I", 0xFF010203},
      {"#G1BCB6", 0xFF00BCB6},
      {"51 CB6", 0xFF5100B6},
      {"\u00FF\u00FF\u00FF\u00FF\u00FF\u00FF", kBlack},
      {"\uFF11\uFF11\uFF11\uFF11\uFF11\uFF11", kBlack},
  };
  for (const Case& c : cases) {
    const QColor color = bxk::colorWithHexString(QString::fromUtf8(c.text));
    EXPECT_TRUE(color.isValid()) << c.text;
    EXPECT_EQ(color.rgba(), c.rgba) << '"' << c.text << "\" gives " << std::hex << color.rgba();
  }
}

TEST(ColorAdditionTest, ScannedHexWithAlpha) {
  struct Case {
    const char* text;
    double alpha;
    QRgb rgb;
    double expectedAlpha;
  };
  // A bare 0x counts as a scanned zero and keeps its alpha, whereas text without a number ignores
  // the alpha passed in. Alpha is clamped to 0..1, so -2 gives 0 and 7 gives 1.
  const std::vector<Case> cases = {
      {"0x51bcb6", 0.5, 0x51BCB6, 0.5},
      {"  0X51BCB6", 1, 0x51BCB6, 1},
      {"51bcb6 and more", 1, 0x51BCB6, 1},
      {"FF51BCB6", 0.25, 0x51BCB6, 0.25},
      {"FFFFFFFFFFFF", 1, 0xFFFFFF, 1},
      {"0x", 1, 0x000000, 1},
      {"0xZZ", 0.5, 0x000000, 0.5},
      {"#51BCB6", 1, 0x000000, 1},
      {"#51BCB6", 0.5, 0x000000, 1},
      {"", 0.5, 0x000000, 1},
      {"zz", 0.5, 0x000000, 1},
      {"51BCB6", -2, 0x51BCB6, 0},
      {"51BCB6", 7, 0x51BCB6, 1},
  };
  for (const Case& c : cases) {
    const QColor color = bxk::colorWithHex(QString::fromUtf8(c.text), c.alpha);
    EXPECT_TRUE(color.isValid()) << c.text;
    EXPECT_EQ(color.rgb() & 0xFFFFFF, c.rgb) << '"' << c.text << '"';
    EXPECT_NEAR(color.alphaF(), c.expectedAlpha, 1.0 / 255) << '"' << c.text << '"';
  }
  EXPECT_EQ(bxk::colorWithHex(QStringLiteral("1"), std::nan("")).alpha(), 0);
}

}  // namespace
