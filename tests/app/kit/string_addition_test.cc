#include <gtest/gtest.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "app/kit/Additions/StringAddition.h"
#include "app/kit/TeamNames.h"

namespace {

// UTF-16 in, so that a leading U+FEFF is a character and not a byte order mark.
QString Text(const char16_t* text) { return QStringView(text).toString(); }

TEST(StringAdditionTest, BlankAndTrimmedUseTheWhiteSpaceSet) {
  struct Case {
    const char16_t* text;
    bool blank;
    const char16_t* trimmed;
  };
  const std::vector<Case> cases = {
      {u"", true, u""},
      {u" \t\n", true, u""},
      {u"\u00A0\u00A0", true, u""},
      {u"\u2028", true, u""},
      {u"\u2029\u3000\u0085\v\f\r", true, u""},
      {u"\u200B", false, u"\u200B"},
      {u"\uFEFF", false, u"\uFEFF"},
      {u"  a b\n", false, u"a b"},
      {u"\u00A0x\u00A0 y\u2028", false, u"x\u00A0 y"},
      {u"\u0301", false, u"\u0301"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bxk::isBlank(Text(c.text)), c.blank) << Text(c.text).toStdString();
    EXPECT_EQ(bxk::trimmed(Text(c.text)), Text(c.trimmed)) << Text(c.text).toStdString();
  }
}

TEST(StringAdditionTest, NamesShowEveryCharacterThatReordersTextAsAnEscape) {
  const struct {
    const char16_t* name;
    const char16_t* shown;
  } cases[] = {
      {u"report\u202Etxt.exe", u"report[U+202E]txt.exe"},
      {u"a\u202Ab\u202Bc\u202Cd\u202De", u"a[U+202A]b[U+202B]c[U+202C]d[U+202D]e"},
      {u"\u2066x\u2067y\u2068z\u2069", u"[U+2066]x[U+2067]y[U+2068]z[U+2069]"},
      // Latin with Arabic: the escapes, and the mixed-scripts marker; a name
      // of right-to-left letters drawn isolated.
      {u"\u200Eleft\u200F\u061C", u"[U+200E]left[U+200F][U+061C] \u26A0"},
      {u"\u0645\u0644\u0641.pdf", u"\u2068\u0645\u0644\u0641.pdf \u26A0\u2069"},
      {u"\u0645\u0644\u0641", u"\u2068\u0645\u0644\u0641\u2069"},
      {u"plain.txt", u"plain.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bxk::shownName(Text(c.name)), Text(c.shown)) << Text(c.name).toStdString();
    EXPECT_EQ(bxk::shownName(Text(c.name).toStdString()), Text(c.shown));
  }
}

// A name that draws like another must not look like it: invisible
// characters show as escapes, and a name mixing scripts as a look-alike
// would carries a marker and says which letters are foreign.
TEST(StringAdditionTest, NamesShowInvisibleCharactersAndMarkMixedScripts) {
  const QString marker = QStringLiteral(" \u26A0");
  const struct {
    const char16_t* name;
    const char16_t* shown;
    bool marked;
    const char16_t* letters;
  } cases[] = {
      {u"Bob\u200D Builder", u"Bob[U+200D] Builder", false, u""},
      {u"Bob Builder\u200B", u"Bob Builder[U+200B]", false, u""},
      {u"\u2060x\u00ADy\uFEFFz", u"[U+2060]x[U+00AD]y[U+FEFF]z", false, u""},
      {u"\u115F\u1160\u3164", u"[U+115F][U+1160][U+3164]", false, u""},
      {u"a\U000E0041b\u2064", u"a[U+E0041]b[U+2064]", false, u""},
      {u"Dave \u202EDiaz", u"Dave [U+202E]Diaz", false, u""},
      {u"g\u0435neral", u"g\u0435neral", true, u"g[U+0435]neral"},
      {u"\u0391lice", u"\u0391lice", true, u"[U+0391]lice"},
      {u"p\u0430y\u200Bpal", u"p\u0430y[U+200B]pal", true, u"p[U+0430]y[U+200B]pal"},
      {u"\u0430\u0440\u0440\u04CF\u0435", u"\u0430\u0440\u0440\u04CF\u0435", false, u""},
      {u"\u5C71\u7530 Taro \u305F\u308D\u3046", u"\u5C71\u7530 Taro \u305F\u308D\u3046", false,
       u""},
      {u"\u0645\u062D\u0645\u062F 2", u"\u2068\u0645\u062D\u0645\u062F 2\u2069", false, u""},
      {u"Ann \U0001F600", u"Ann \U0001F600", false, u""},
      {u"general", u"general", false, u""},
  };
  for (const auto& c : cases) {
    const QString name = Text(c.name);
    SCOPED_TRACE(name.toStdString());
    const QString shown = Text(c.shown) + (c.marked ? marker : QString());
    EXPECT_EQ(bxk::shownName(name), shown);
    EXPECT_EQ(bxk::shownName(name.toStdString()), shown);
    const bool isolated = shown.startsWith(QChar(0x2068));
    EXPECT_EQ(bxk::isolatedName(name), isolated ? shown : QChar(0x2068) + shown + QChar(0x2069));
    EXPECT_EQ(
        isolated ? QChar(0x2068) + bxk::escapedName(name) + QChar(0x2069) : bxk::escapedName(name),
        Text(c.shown));
    const QString tip = bxk::shownNameTip(name);
    EXPECT_EQ(tip.isEmpty(), !c.marked) << tip.toStdString();
    if (c.marked) {
      EXPECT_TRUE(tip.endsWith(Text(c.letters))) << tip.toStdString();
    }
  }
}

// Every code point that draws nothing or breaks the line shows as its
// escape, so a name is one line and never draws like another; emoji
// sequences the standard recommends draw as the emoji, with no escape.
TEST(StringAdditionTest, NamesEscapeWhatDrawsNothingOrBreaksTheLineButNotEmoji) {
  const struct {
    const char16_t* name;
    const char16_t* shown;
  } cases[] = {
      {u"Bob\u034FBuilder", u"Bob[U+034F]Builder"},
      {u"Bob\uFE00 Builder\uFE0F", u"Bob[U+FE00] Builder[U+FE0F]"},
      {u"Bob\U000E0100", u"Bob[U+E0100]"},
      {u"\uFFA0", u"[U+FFA0]"},
      {u"Bob\u2064\u206F", u"Bob[U+2064][U+206F]"},
      {u"Eve\nBob Builder\nsays", u"Eve[U+000A]Bob Builder[U+000A]says"},
      {u"a\u2028b\u2029c\rd\te\u0085f\u007Fg",
       u"a[U+2028]b[U+2029]c[U+000D]d[U+0009]e[U+0085]f[U+007F]g"},
      // Joiners and tags outside a recommended sequence: hidden text behind
      // a flag, a face joined to a face, a joiner after a letter.
      {u"\U0001F3F4\U000E0061\U000E0064\U000E007F", u"\U0001F3F4[U+E0061][U+E0064][U+E007F]"},
      {u"\U0001F600\u200D\U0001F600", u"\U0001F600[U+200D]\U0001F600"},
      {u"Bob\u200D\U0001F600", u"Bob[U+200D]\U0001F600"},
      {u"\U0001F600\u034F", u"\U0001F600[U+034F]"},
      // Drawn as the emoji: a flag of tags, a regional flag, a family, a
      // keycap, skin tones, a presentation selector after an emoji.
      {u"Ana \U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F",
       u"Ana \U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F"},
      {u"Lena \U0001F1E9\U0001F1EA", u"Lena \U0001F1E9\U0001F1EA"},
      {u"\U0001F468\u200D\U0001F469\u200D\U0001F467",
       u"\U0001F468\u200D\U0001F469\u200D\U0001F467"},
      {u"\U0001F9D1\U0001F3FB\u200D\U0001F91D\u200D\U0001F9D1\U0001F3FF",
       u"\U0001F9D1\U0001F3FB\u200D\U0001F91D\u200D\U0001F9D1\U0001F3FF"},
      {u"Team 1\uFE0F\u20E3 #\u20E3", u"Team 1\uFE0F\u20E3 #\u20E3"},
      {u"Kim \U0001F44B\U0001F3FD", u"Kim \U0001F44B\U0001F3FD"},
      {u"Jo \u2764\uFE0F \U0001F600\uFE0F", u"Jo \u2764\uFE0F \U0001F600\uFE0F"},
      {u"\U0001F3F3\uFE0F\u200D\U0001F308", u"\U0001F3F3\uFE0F\u200D\U0001F308"},
  };
  for (const auto& c : cases) {
    const QString name = Text(c.name);
    SCOPED_TRACE(name.toStdString());
    EXPECT_EQ(bxk::shownName(name), Text(c.shown));
    EXPECT_EQ(bxk::escapedName(name), Text(c.shown));
  }
}

// The team's names, put back to none after the test.
class TeamNamesTest : public testing::Test {
 protected:
  void TearDown() override { TeamNames::set({}); }

  static TeamNames::Entry Channel(const QString& id, const QString& name) {
    return {QStringLiteral("channel:") + id, name, QStringLiteral("#") + name};
  }
};

// A name drawn like another name of the team is marked, whichever of the
// two it is, and its tip names the other with its foreign letters escaped.
TEST_F(TeamNamesTest, NamesDrawnLikeAnotherNameOfTheTeamAreMarked) {
  TeamNames::set({Channel(QStringLiteral("c1"), QStringLiteral("general")),
                  Channel(QStringLiteral("c2"), Text(u"g\u0435neral")),
                  Channel(QStringLiteral("c3"), QStringLiteral("random")),
                  Channel(QStringLiteral("c4"), QStringLiteral("modern")),
                  Channel(QStringLiteral("c5"), QStringLiteral("modem")),
                  Channel(QStringLiteral("c6"), QStringLiteral("design"))});
  const QString marker = QStringLiteral(" \u26A0");
  const struct {
    const char16_t* name;
    bool marked;
    const char16_t* tipEnd;
  } cases[] = {
      {u"general", true, u"#g[U+0435]neral"},
      {u"g\u0435neral", true, u"#general"},
      {u"modern", true, u"#modem"},
      {u"modem", true, u"#modern"},
      {u"random", false, u""},
      {u"design", false, u""},
      {u"rand\u043Em", true, u"#random"},  // not in the team, but drawn like one
  };
  for (const auto& c : cases) {
    const QString name = Text(c.name);
    SCOPED_TRACE(name.toStdString());
    EXPECT_EQ(bxk::shownName(name).endsWith(marker), c.marked);
    EXPECT_EQ(bxk::escapedName(name), name);
    const QString tip = bxk::shownNameTip(name);
    EXPECT_EQ(tip.isEmpty(), !c.marked);
    if (c.marked) {
      EXPECT_TRUE(tip.endsWith(Text(c.tipEnd))) << tip.toStdString();
    }
  }
  TeamNames::set({});
  EXPECT_FALSE(bxk::shownName(QStringLiteral("modern")).endsWith(marker));
}

// Two members or two channels whose names a reader cannot tell apart: both
// are marked, and the tip of each names what tells the other apart (a
// member's user name and e-mail, a channel's name with the white space at
// its ends escaped).
TEST_F(TeamNamesTest, BothNamesOfAPairAReaderCannotTellApartAreMarkedAndNameTheOther) {
  const struct {
    const char16_t* first;
    const char16_t* second;
  } pairs[] = {
      {u"Bob", u"Bob"},                                // identical
      {u" Bob", u"Bob"},                               // a leading space
      {u"general ", u"general"},                       // a trailing space
      {u"general\u3000", u"general"},                  // a trailing ideographic space
      {u"BOB", u"bob"},                                // case only
      {u"Stra\u00DFe", u"STRASSE"},                    // case folded
      {u"g\u0435neral", u"general"},                   // a Cyrillic letter
      {u"\u0391lice", u"Alice"},                       // a Greek letter
      {u"modern", u"modem"},                           // letters drawn alike
      {u"Bob\u200B", u"Bob"},                          // an invisible character
      {u"Bo\u00ADb", u"Bob"},                          // a soft hyphen inside
      {u"\u2060Ann\uFEFF Lee", u"Ann  Lee"},           // invisible ones and a double space
      {u"\u05D3\u05E0\u05D4", u"\u05D3\u05E0\u05D4"},  // right to left, identical
  };
  const QString marker = QStringLiteral("\u26A0");
  for (const auto& pair : pairs) {
    const QString first = Text(pair.first);
    const QString second = Text(pair.second);
    SCOPED_TRACE((first + QStringLiteral(" | ") + second).toStdString());
    TeamNames::set({{QStringLiteral("user:u1"), first, QStringLiteral("@first (first@brixo.test)")},
                    {QStringLiteral("user:u2"), second, QStringLiteral("@second")},
                    {QStringLiteral("user:u3"), QStringLiteral("Zed"), QStringLiteral("@zed")}});
    EXPECT_TRUE(bxk::shownName(first).contains(marker));
    EXPECT_TRUE(bxk::shownName(second).contains(marker));
    EXPECT_FALSE(bxk::shownName(QStringLiteral("Zed")).contains(marker));
    const QString firstTip = bxk::shownNameTip(first, QStringLiteral("user:u1"));
    const QString secondTip = bxk::shownNameTip(second, QStringLiteral("user:u2"));
    EXPECT_TRUE(firstTip.endsWith(QStringLiteral("@second"))) << firstTip.toStdString();
    EXPECT_TRUE(secondTip.endsWith(QStringLiteral("@first (first@brixo.test)")))
        << secondTip.toStdString();

    TeamNames::set({Channel(QStringLiteral("c1"), first), Channel(QStringLiteral("c2"), second)});
    EXPECT_TRUE(bxk::shownName(first).contains(marker));
    EXPECT_TRUE(bxk::shownName(second).contains(marker));
    const QString channelTip = bxk::shownNameTip(first, QStringLiteral("channel:c1"));
    EXPECT_TRUE(channelTip.contains(QStringLiteral("#") + bxk::escapedName(second.trimmed())))
        << channelTip.toStdString();
  }
  TeamNames::set({Channel(QStringLiteral("c1"), QStringLiteral("general ")),
                  Channel(QStringLiteral("c2"), QStringLiteral("general"))});
  EXPECT_TRUE(bxk::shownNameTip(QStringLiteral("general"), QStringLiteral("channel:c2"))
                  .endsWith(QStringLiteral("#general[U+0020]")));
  EXPECT_TRUE(bxk::shownNameTip(QStringLiteral("general "), QStringLiteral("channel:c1"))
                  .endsWith(QStringLiteral("#general")));
}

// A line of text as a label draws it, in a font whose glyphs all stand on
// whole pixels, so that one text drawn anywhere on the line looks the same.
class LineImage {
 public:
  LineImage() {
    font_.setPixelSize(12);
    font_.setHintingPreference(QFont::PreferFullHinting);
    font_.setStyleStrategy(QFont::NoSubpixelAntialias);
  }

  QImage draw(const QString& line) const {
    QImage image(QSize(800, 24), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font_);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(0, 17), line);
    return image;
  }

  // The columns a text at the end of `line` is drawn in.
  QImage end(const QString& line, const QString& text) const {
    const QFontMetrics metrics(font_);
    const int from = metrics.horizontalAdvance(line) - metrics.horizontalAdvance(text);
    return draw(line).copy(from, 0, metrics.horizontalAdvance(text), 24);
  }

 private:
  QFont font_{QStringLiteral("DejaVu Sans Mono")};
};

// A shown name never reorders the text drawn after it, whatever overrides,
// embeddings, right-to-left letters or digits it holds: the text after it is
// drawn as it is drawn alone.
TEST(StringAdditionTest, AShownNameDoesNotReorderTheTextAfterIt) {
  const LineImage lines;
  const QString after = QStringLiteral(" 12 replies at 10:30");
  for (const char16_t* name :
       {u"Dave \u202EDiaz", u"\u202B\u05D3\u05E0\u05D4", u"\u202Dabc", u"\u05D3\u05E0\u05D4",
        u"\u05D3\u05E0\u05D4 7", u"\u0645\u062D\u0645\u062F \u0662", u"\u2067x"}) {
    const QString line = QStringLiteral("from ") + bxk::shownName(Text(name)) + after;
    SCOPED_TRACE(line.toStdString());
    EXPECT_EQ(lines.end(line, after), lines.end(after, after))
        << "the text after the name is drawn in its own order";
  }
}

// A name far longer than a line is cut at a character's end before any
// costly step, and says it was cut: 20,000 regional indicators cost what
// a short name does, and keep their flags whole.
TEST(StringAdditionTest, ANameLongerThanALineIsCutAtACharactersEndAndSaysSo) {
  const QString flags = QString::fromStdU32String(std::u32string(20000, U'\U0001F1E9'));
  const QString accents = QStringLiteral("e") + QString(20000, QChar(0x0301));
  const QString letters = QString(20000, QLatin1Char('a')) + QStringLiteral("\u202E");
  for (const QString& name : {flags, accents, letters}) {
    const bxk::DrawnName drawn = bxk::drawnPart(name);
    SCOPED_TRACE(drawn.text.left(8).toStdString());
    EXPECT_TRUE(drawn.cut);
    EXPECT_TRUE(name.startsWith(drawn.text));
    EXPECT_LE(drawn.text.size(), 400);
    EXPECT_GT(drawn.text.size(), 0);
    const QString shown = bxk::shownName(name);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << "marked as cut";
    EXPECT_LE(shown.size(), 402);
  }
  // Whole flags, a whole letter with its marks as far as one goes.
  const bxk::DrawnName cutFlags = bxk::drawnPart(flags);
  EXPECT_EQ(cutFlags.text.size() % 4, 0);
  EXPECT_EQ(bxk::characterAtIndex(cutFlags.text, 0), QStringLiteral("\U0001F1E9\U0001F1E9"));
  EXPECT_EQ(bxk::drawnPart(letters).text, QString(100, QLatin1Char('a')));
  // A name that fits is neither cut nor marked.
  for (const QString& name : {QString(100, QLatin1Char('a')), flags.left(400),
                              QStringLiteral("Ann \U0001F1E9\U0001F1EA")}) {
    EXPECT_FALSE(bxk::drawnPart(name).cut) << name.size();
    EXPECT_FALSE(bxk::shownName(name).endsWith(QChar(0x2026)));
  }
}

QString Escape(char32_t c) {
  return QStringLiteral("[U+%1]").arg(uint{c}, 4, 16, QLatin1Char('0')).toUpper();
}

bool BreaksTheLine(char32_t c) {
  const QChar::Category category = QChar::category(c);
  return category == QChar::Other_Control || category == QChar::Separator_Line ||
         category == QChar::Separator_Paragraph;
}

// Over any mix of letters, emoji and the code points Unicode calls
// default-ignorable, controls and separators: the shown name is one line,
// a code point that draws nothing stays only right after an emoji or a
// part of one, and every one outside the joiners and tags of emoji shows as
// its escape.
TEST(StringAdditionTest, NoShownNameHidesACharacterOrBreaksTheLine) {
  std::mt19937 random(94);
  const std::vector<char32_t> pieces = {
      U'a',    U'B',    0x0435,  0x05D0,  0x034F, 0x200B, 0x200D,  0x2060,  0xFE0F,
      0xFE00,  0x180E,  0x00AD,  0xFFA0,  0x3164, 0x115F, 0xE0041, 0xE007F, 0xE0100,
      0x000A,  0x000D,  0x0085,  0x2028,  0x2029, 0x0000, 0x001F,  0x007F,  0x202E,
      0x1F600, 0x1F3F4, 0x1F1E9, 0x1F3FB, 0x20E3, U'1',   0x2764,  0x0301,  U' '};
  std::uniform_int_distribution<size_t> piece(0, pieces.size() - 1);
  for (int round = 0; round < 3000; ++round) {
    std::u32string name;
    for (int i = std::uniform_int_distribution<int>(0, 12)(random); i > 0; --i) {
      name += pieces[piece(random)];
    }
    QString shown = bxk::shownName(QString::fromStdU32String(name));
    SCOPED_TRACE(shown.toStdString());
    // Right-to-left letters put the name in an isolate of its own.
    if (shown.startsWith(QChar(0x2068)) && shown.endsWith(QChar(0x2069))) {
      shown = shown.mid(1).chopped(1);
    }
    const auto joinsEmoji = [](char32_t c) {
      return c == 0x200D || c == 0xFE0F || (c >= 0xE0020 && c <= 0xE007F);
    };
    for (const char32_t c : name) {
      if ((bxk::isInvisible(c) && !joinsEmoji(c)) || BreaksTheLine(c)) {
        EXPECT_TRUE(shown.contains(Escape(c))) << std::hex << uint{c};
      }
    }
    const std::u32string points = shown.toStdU32String();
    for (size_t at = 0; at < points.size(); ++at) {
      EXPECT_FALSE(BreaksTheLine(points[at])) << std::hex << uint{points[at]};
      if (bxk::isInvisible(points[at])) {
        ASSERT_GT(at, 0U);
        EXPECT_TRUE(
            u_hasBinaryProperty(static_cast<UChar32>(points[at - 1]), UCHAR_EMOJI) ||
            u_hasBinaryProperty(static_cast<UChar32>(points[at - 1]), UCHAR_EMOJI_COMPONENT))
            << std::hex << uint{points[at]};
      }
    }
  }
}

TEST(StringAdditionTest, CharactersAreWhatTheUserSeesAsOne) {
  struct Case {
    const char16_t* text;
    size_t index;
    const char16_t* character;
  };
  const std::vector<Case> cases = {
      {u"e\u0301x", 0, u"e\u0301"},
      {u"e\u0301x", 1, u"x"},
      {u"e\u0301x", 2, u""},
      {u"ab", 5, u""},
      {u"ab", 1, u"b"},
      {u"", 0, u""},
      {u"\u0301", 0, u"\u0301"},
      {u"\u0301", 1, u""},
      {u"a\U0001F600b", 1, u"\U0001F600"},
      {u"\U0001F468\u200D\U0001F469\u200D\U0001F467!", 1, u"!"},
      {u"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", 1, u"\U0001F1EB\U0001F1F7"},
      {u"\r\nx", 0, u"\r\n"},
      {u"ab", static_cast<size_t>(-1), u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bxk::characterAtIndex(Text(c.text), c.index), Text(c.character))
        << Text(c.text).toStdString() << " at " << c.index;
  }
}

bool IsCharacterEnd(const QString& text, qsizetype at) {
  UErrorCode status = U_ZERO_ERROR;
  UBreakIterator* const clusters =
      ubrk_open(UBRK_CHARACTER, nullptr, reinterpret_cast<const UChar*>(text.utf16()),
                static_cast<int32_t>(text.size()), &status);
  const bool end = U_SUCCESS(status) && ubrk_isBoundary(clusters, static_cast<int32_t>(at));
  ubrk_close(clusters);
  return end;
}

QFontMetricsF AppMetrics() {
  QFont font = QGuiApplication::font();
  font.setPixelSize(14);
  return QFontMetricsF(font);
}

// What fittingPart keeps of a text for a width: a head of it, ending at a
// character's end, as wide as the line or wider by its last character; the
// whole text when that fits.
void ExpectFittingPart(const QString& text, double width) {
  const QFontMetricsF metrics = AppMetrics();
  const bxk::DrawnName part = bxk::fittingPart(text, metrics, width);
  SCOPED_TRACE(part.text.toStdString() + " at " + std::to_string(width));
  ASSERT_TRUE(text.startsWith(part.text));
  EXPECT_EQ(part.cut, part.text.size() < text.size());
  if (!part.cut) return;
  EXPECT_TRUE(IsCharacterEnd(text, part.text.size()));
  EXPECT_GT(metrics.horizontalAdvance(part.text), width) << "the line is full";
}

// A text of any script or emoji is cut to what a line draws, at a
// character's end: 20,000 regional indicators keep a line of whole flags.
TEST(StringAdditionTest, TheFittingPartOfATextIsALineOfWholeCharacters) {
  const std::u16string many(2000, u'x');
  const struct {
    QString text;
    bool cutAt200;
  } cases[] = {
      {QString::fromStdU32String(std::u32string(20000, U'\U0001F1E9')), true},
      {QString::fromStdU32String(std::u32string(5000, U'\U0001F1E6') + U"\U0001F1FF"), true},
      {QString(20000, QLatin1Char('a')), true},
      {QString(300, QChar(0x0645)) + QString(300, QChar(0x062D)), true},  // joined Arabic
      {QString(400, QChar(0x0915)) + QString(400, QChar(0x094D)), true},  // Devanagari, virama
      {QString(500, QChar(0x6F22)), true},
      {Text(u"\U0001F468\u200D\U0001F469\u200D\U0001F467").repeated(300), true},
      {QStringLiteral("e") + QString(20000, QChar(0x0301)), false},  // one character
      {QString(20000, QChar(0x200B)), false},                        // draws nothing
      {QStringLiteral("Ann \U0001F1E9\U0001F1EA"), false},
      {QString(), false},
  };
  for (const auto& c : cases) {
    for (const double width : {0.0, 1.0, 37.5, 200.0}) ExpectFittingPart(c.text, width);
    const bxk::DrawnName part = bxk::fittingPart(c.text, AppMetrics(), 200);
    EXPECT_EQ(part.cut, c.cutAt200) << c.text.left(8).toStdString();
    if (part.cut) {
      EXPECT_LT(part.text.size(), 400) << "a line, not the text";
    }
  }
  const QString flags = QString::fromStdU32String(std::u32string(20000, U'\U0001F1E9'));
  const QString line = bxk::fittingPart(flags, AppMetrics(), 200).text;
  EXPECT_EQ(line.size() % 4, 0) << "whole flags";
  EXPECT_LE(AppMetrics().horizontalAdvance(line.chopped(4)), 200) << "no more than a line";
}

// Over any mix of letters of several scripts, marks, joiners and emoji, and
// any width: the same.
TEST(StringAdditionTest, TheFittingPartOfAnyTextIsALineOfWholeCharacters) {
  std::mt19937 random(106);
  const std::vector<char32_t> pieces = {
      U'a',    U'W',    U' ',    0x0301,  0x0435,  0x05D0, 0x0645,  0x062D, 0x0915,
      0x094D,  0x0E01,  0x0E31,  0x1100,  0x1161,  0x6F22, 0x200B,  0x200D, 0xFE0F,
      0x1F600, 0x1F1E9, 0x1F1EA, 0x1F3FB, 0x1F468, 0x20E3, 0xE0041, 0x202E, 0x0000};
  std::uniform_int_distribution<size_t> piece(0, pieces.size() - 1);
  std::uniform_real_distribution<double> width(0, 300);
  for (int round = 0; round < 400; ++round) {
    std::u32string text;
    for (int i = std::uniform_int_distribution<int>(0, 80)(random); i > 0; --i) {
      text += pieces[piece(random)];
    }
    ExpectFittingPart(QString::fromStdU32String(text), width(random));
  }
}

class HeightWithWidthTest : public testing::Test {
 protected:
  static constexpr double kFontSize = 14;

  static QFontMetricsF Metrics() {
    QFont font = QGuiApplication::font();
    font.setPixelSize(static_cast<int>(kFontSize));
    return QFontMetricsF(font);
  }
};

TEST_F(HeightWithWidthTest, CountsWrappedAndBrokenLines) {
  const QFontMetricsF metrics = Metrics();
  const double widest = metrics.horizontalAdvance(QStringLiteral("gamma"));
  // Room for any one word but not for two.
  const double width = widest + metrics.horizontalAdvance(QLatin1Char(' '));
  struct Case {
    const char* text;
    double width;
    int lines;
  };
  const std::vector<Case> cases = {
      {"word", 300, 1},
      {"a\nb", 300, 2},
      {"alpha beta gamma", 300, 1},
      {"alpha beta gamma", width, 3},
      {"alpha\n\nbeta", 300, 3},
  };
  for (const Case& c : cases) {
    const double height = bxk::heightWithWidth(QString::fromUtf8(c.text), c.width, kFontSize);
    // About that many lines: Qt may place lines on whole pixels.
    EXPECT_NEAR(height, c.lines * metrics.height(), c.lines) << c.text << " at " << c.width;
  }
  EXPECT_EQ(bxk::heightWithWidth(QString(), 300, kFontSize), 0) << "no text needs no room";
}

TEST_F(HeightWithWidthTest, IsUnroundedAndFollowsTheFontSize) {
  const double small = bxk::heightWithWidth(QStringLiteral("word"), 300, kFontSize);
  EXPECT_DOUBLE_EQ(small, Metrics().height()) << "as measured, no rounding";
  EXPECT_GT(bxk::heightWithWidth(QStringLiteral("word"), 300, 2 * kFontSize), 1.8 * small);
}

TEST_F(HeightWithWidthTest, OddSizesGiveAHeightAndNoCrash) {
  for (const double width : {0.0, -10.0, std::nan("")}) {
    EXPECT_GT(bxk::heightWithWidth(QStringLiteral("alpha beta"), width, kFontSize), 0) << width;
  }
  for (const double size : {0.0, -3.0, std::nan(""), 1e300}) {
    EXPECT_GE(bxk::heightWithWidth(QStringLiteral("a"), 100, size), 0) << size;
  }
}

}  // namespace
