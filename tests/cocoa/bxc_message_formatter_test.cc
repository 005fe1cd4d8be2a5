/*
 * Checks the formatter that finds markup tokens in a message, reports each to a callback and
 * returns the text as it should be displayed. Most tests go through one helper that records the
 * callbacks and the returned text, then compare them with tables of inputs. Two texts run side by
 * side: ranges refer to the given one, while the display text changes as tokens are rewritten.
 * Emoji short codes are replaced after the last callback, so the returned text can differ from the
 * last one reported. The remaining tests cover long input, broken bytes and the building of
 * tokens.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cocoa/BXCChannel.h"
#include "cocoa/BXCMessageFormatter.h"
#include "cocoa/BXCUser.h"
#include "support/log_capture.h"

namespace brixo::test {
namespace {

// The display text is that of the whole message at the time of the callback, not of the single
// token; the latter is in the result.
struct FormatterCall {
  BXCMessageCheckingResult result;
  std::string display;
};

struct Scan {
  std::vector<FormatterCall> calls;
  std::string returned;
};

// Copies each callback's arguments, since the display text goes on changing from one token to the
// next. The count is at least 1 when it is compared, so the default of 0 never stops the scan.
Scan ScanText(const std::string& text, size_t stop_after = 0) {
  Scan scan;
  scan.returned = BXCMessageFormatter::defaultFormatter()->enumerateMatchesInString(
      text, [&](const BXCMessageCheckingResult& result, unsigned flags, bool* stop,
                const std::string& display) {
        EXPECT_EQ(flags, 0u);
        scan.calls.push_back({result, display});
        if (scan.calls.size() == stop_after) *stop = true;
      });
  return scan;
}

TEST(BXCMessageFormatterTest, TokensTheirKindsAndDisplayStrings) {
  // The first character inside the marker picks the kind: "@" a user, "#" a channel, "!" a
  // command, "h" a link, even between asterisks, as "*hello*" shows. One bar splits target from
  // label; with two bars nothing is split, so "[@u1||Ann]" shows "@" plus everything inside.
  // Ranges count UTF-16 units: the emoji takes two and the space one, so its token starts at 3. An
  // invalid byte becomes one replacement character.
  const struct {
    std::string text;
    BXCMessageCheckingType type;
    BXCRange range;
    std::string display;
    std::string returned;
  } cases[] = {
      {"hi [@u1|Ann]", BXCMessageCheckingTypeUser, {3, 9}, "@Ann", "hi @Ann"},
      {"[#c9|general]", BXCMessageCheckingTypeChannel, {0, 13}, "#general", "#general"},
      {"[!deploy|Deploy now]",
       BXCMessageCheckingTypeCommand,
       {0, 20},
       "@Deploy now",
       "@Deploy now"},
      {"[help|site]", BXCMessageCheckingTypeLink, {0, 11}, "site", "site"},
      {"[help]", BXCMessageCheckingTypeLink, {0, 6}, "help", "help"},
      {"[@u1||Ann]", BXCMessageCheckingTypeUser, {0, 10}, "@@u1||Ann", "@@u1||Ann"},
      {"*a|b*", BXCMessageCheckingTypeBold, {0, 5}, "b", "b"},
      {"*hello*", BXCMessageCheckingTypeLink, {0, 7}, "hello", "hello"},
      {"*@ann*", BXCMessageCheckingTypeUser, {0, 6}, "@@ann", "@@ann"},
      {"red #ff0000", BXCMessageCheckingTypeHexColor, {4, 7}, "#ff0000  ", "red #ff0000  "},
      {"#ff0000 x", BXCMessageCheckingTypeHexColor, {0, 8}, "#ff0000  ", "#ff0000  x"},
      {"#design ", BXCMessageCheckingTypeHexColor, {0, 8}, "#design  ", "#design  "},
      {"#ZZ[_`9\xE3\x80\x80!",
       BXCMessageCheckingTypeHexColor,
       {0, 8},
       "#ZZ[_`9\xE3\x80\x80 ",
       "#ZZ[_`9\xE3\x80\x80 !"},
      {"\xF0\x9F\x98\x80 [@u|A]", BXCMessageCheckingTypeUser, {3, 6}, "@A", "\xF0\x9F\x98\x80 @A"},
      {"\xFF [@u|A]", BXCMessageCheckingTypeUser, {2, 6}, "@A", "\xEF\xBF\xBD @A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Scan scan = ScanText(c.text);
    ASSERT_EQ(scan.calls.size(), 1u);
    const BXCMessageCheckingResult& result = scan.calls[0].result;
    EXPECT_EQ(result.type(), c.type);
    // A colour's range includes the white space after it, so "#ff0000 x" gives length 8 but "red
    // #ff0000" only 7. Either way the display string ends in two white space characters: one is
    // added to a space already there, two at the end of the text.
    EXPECT_EQ(result.range(), c.range);
    EXPECT_EQ(result.displayString(), c.display);
    // With a single token in the text, the display text at the callback is already the final one.
    EXPECT_EQ(scan.calls[0].display, c.returned);
    EXPECT_EQ(scan.returned, c.returned);
  }
}

TEST(BXCMessageFormatterTest, EachKindSetsItsOwnProperty) {
  const Scan scan =
      ScanText("[@u1|Ann] [#c9|general] [https://x.test/a?b#c|site] [!deploy|Go] *a|b* #00ff00");
  ASSERT_EQ(scan.calls.size(), 6u);
  EXPECT_EQ(scan.calls[0].result.uid(), "u1");
  EXPECT_EQ(scan.calls[1].result.channelID(), "c9");
  EXPECT_EQ(scan.calls[2].result.url(), "https://x.test/a?b#c");
  EXPECT_EQ(scan.calls[3].result.command(), "deploy");
  // The property keeps everything between the asterisks, although only the part after the bar,
  // "b", is displayed.
  EXPECT_EQ(scan.calls[4].result.bold(), "a|b");
  EXPECT_EQ(scan.calls[5].result.hexColor(), "#00ff00  ");
  // Properties of other kinds stay unset, in two ways: an empty string for the channel id, nullopt
  // for the URL.
  EXPECT_EQ(scan.calls[0].result.channelID(), "");
  EXPECT_EQ(scan.calls[0].result.url(), std::nullopt);
}

TEST(BXCMessageFormatterTest, LinkTargetsThatAreNoUriReference) {
  // A target that is not a well-formed URI reference yields no URL: a space, the cut-off escape
  // "%2", a second "#", or a letter outside ASCII. The token still counts as a link and still
  // shows its label, so callers have to expect a link without a URL.
  const struct {
    std::string text;
    std::optional<std::string> url;
  } cases[] = {
      {"[help|x]", "help"},
      {"[http://me@a.test:80/p?q/|x]", "http://me@a.test:80/p?q/"},
      {"[h%20x|x]", "h%20x"},
      {"[h a b|x]", std::nullopt},
      {"[h%2|x]", std::nullopt},
      {"[h#a#b|x]", std::nullopt},
      {"[http://a b|x]", std::nullopt},
      {"[h\xC3\xA9|x]", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Scan scan = ScanText(c.text);
    ASSERT_EQ(scan.calls.size(), 1u);
    EXPECT_EQ(scan.calls[0].result.type(), BXCMessageCheckingTypeLink);
    EXPECT_EQ(scan.calls[0].result.url(), c.url);
    EXPECT_EQ(scan.returned, "x");
  }
}

TEST(BXCMessageFormatterTest, TextsWithoutRecognisedTokens) {
  LogCapture log;
  // A bracket pair whose first character names no kind is left in the text and logged once.
  const Scan unsupported = ScanText("[abc] stays");
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].second.find("Message formatter unsupported format"), std::string::npos);
  EXPECT_TRUE(unsupported.calls.empty());
  EXPECT_EQ(unsupported.returned, "[abc] stays");

  for (const std::string text :
       {"", "[]", "**", "[", "]", "#ff0000x", "#ff00 ", "a * b", "[[[", "***", "#ff0000\v"}) {
    SCOPED_TRACE(text);
    const Scan scan = ScanText(text);
    EXPECT_TRUE(scan.calls.empty());
    EXPECT_EQ(scan.returned, text);
  }
}

TEST(BXCMessageFormatterTest, RunningDisplayTextAndStop) {
  const Scan twice = ScanText("[@u1|Ann] [@u1|Ann]");
  ASSERT_EQ(twice.calls.size(), 2u);
  // The first callback already shows both mentions rewritten, because a token's text is replaced
  // wherever it occurs. The second token still gets its own callback, with its own range.
  EXPECT_EQ(twice.calls[0].display, "@Ann @Ann");
  EXPECT_EQ(twice.calls[1].result.range(), (BXCRange{10, 9}));
  EXPECT_EQ(twice.returned, "@Ann @Ann");

  const Scan stopped = ScanText("[@a|A] [@b|B] [@c|C]", 1);
  ASSERT_EQ(stopped.calls.size(), 1u);
  // Stopping keeps the rewrite of the token just reported and leaves the later tokens as markup.
  EXPECT_EQ(stopped.returned, "@A [@b|B] [@c|C]");

  // A display string is never rewritten again, so colours do not keep growing.
  const Scan colours = ScanText("#ff0000 #ff0000 #ff0000");
  ASSERT_EQ(colours.calls.size(), 3u);
  EXPECT_EQ(colours.returned, "#ff0000  #ff0000  #ff0000  ");

  // Ranges refer to the given text, not to the display text.
  const Scan nested = ScanText("[@u1|Ann] *x[@u1|Ann]*");
  ASSERT_EQ(nested.calls.size(), 2u);
  EXPECT_EQ(nested.calls[1].result.range(), (BXCRange{10, 12}));
  EXPECT_EQ(nested.returned, "@Ann *x@Ann*");
}

// Every occurrence of a token's text is rewritten, except where an earlier
// rewrite already stands: adjacent, overlapping and nested markers, texts of
// one token inside another, and units outside the basic plane before tokens.
TEST(BXCMessageFormatterTest, RewritesOfTokensThatMeetOrNest) {
  struct Call {
    BXCMessageCheckingType type;
    BXCRange range;
    std::string display;
  };
  // Scanning never reuses a marker: in "*x*x*" the middle asterisk closes the first span, which
  // leaves the last one alone. A bracket closes at the first "]", so "[h|[@u|A]]" is a link of 9
  // units followed by a loose "]". Bold spans cross brackets in the same way: "*a [h|b* c]" has
  // its only bar inside the span and shows "b".
  const struct {
    std::string text;
    std::vector<Call> calls;
    std::string returned;
  } cases[] = {
      {"*a**b*",
       {{BXCMessageCheckingTypeBold, {0, 3}, "a*b*"}, {BXCMessageCheckingTypeBold, {3, 3}, "ab"}},
       "ab"},
      {"*x*x*", {{BXCMessageCheckingTypeBold, {0, 3}, "xx*"}}, "xx*"},
      {"[@u|A][@u|A]",
       {{BXCMessageCheckingTypeUser, {0, 6}, "@A@A"}, {BXCMessageCheckingTypeUser, {6, 6}, "@A@A"}},
       "@A@A"},
      // The link holds the bold token's text, which was rewritten first.
      {"*a* [h|*a*]",
       {{BXCMessageCheckingTypeBold, {0, 3}, "a [h|a]"},
        {BXCMessageCheckingTypeLink, {4, 7}, "a [h|a]"}},
       "a [h|a]"},
      // A display string that spells a token stays as it is.
      {"[@u|*a*] *a*",
       {{BXCMessageCheckingTypeUser, {0, 8}, "@*a* *a*"},
        {BXCMessageCheckingTypeBold, {9, 3}, "@*a* a"}},
       "@*a* a"},
      // Token texts that end alike, one of them inside a longer one.
      {"[@a|X] [@b|X] [h[@a|X]",
       {{BXCMessageCheckingTypeUser, {0, 6}, "@X [@b|X] [h@X"},
        {BXCMessageCheckingTypeUser, {7, 6}, "@X @X [h@X"},
        {BXCMessageCheckingTypeLink, {14, 8}, "@X @X [h@X"}},
       "@X @X [h@X"},
      {"[h[@a|X] [@a|X] [@b|X]",
       {{BXCMessageCheckingTypeLink, {0, 8}, "X [@a|X] [@b|X]"},
        {BXCMessageCheckingTypeUser, {9, 6}, "X @X [@b|X]"},
        {BXCMessageCheckingTypeUser, {16, 6}, "X @X @X"}},
       "X @X @X"},
      {"[h|[@u|A]]", {{BXCMessageCheckingTypeLink, {0, 9}, "h|[@u|A]"}}, "h|[@u|A]"},
      {"*[@u|A]*", {{BXCMessageCheckingTypeBold, {0, 8}, "A]"}}, "A]"},
      {"*a [h|b* c]", {{BXCMessageCheckingTypeBold, {0, 8}, "b c]"}}, "b c]"},
      {"`*a*`", {{BXCMessageCheckingTypeBold, {1, 3}, "`a`"}}, "`a`"},
      {"[@u|A *b", {}, "[@u|A *b"},
      {"[[h|x]", {}, "[[h|x]"},
      // The code at the end also occurs where no white space follows it.
      {"#abcdefX #abcdef",
       {{BXCMessageCheckingTypeHexColor, {9, 7}, "#abcdef  X #abcdef  "}},
       "#abcdef  X #abcdef  "},
      {"#ff0000\xE3\x80\x80#ff0000",
       {{BXCMessageCheckingTypeHexColor, {0, 8}, "#ff0000\xE3\x80\x80 #ff0000"},
        {BXCMessageCheckingTypeHexColor, {8, 7}, "#ff0000\xE3\x80\x80 #ff0000  "}},
       "#ff0000\xE3\x80\x80 #ff0000  "},
      {"\xC3\xA9*\xC3\xBC*\xF0\x9F\x98\x80[@u|\xE5\x90\x8D]\xF0\x9F\x98\x80",
       {{BXCMessageCheckingTypeBold,
         {1, 3},
         "\xC3\xA9\xC3\xBC\xF0\x9F\x98\x80[@u|\xE5\x90\x8D]\xF0\x9F\x98\x80"},
        {BXCMessageCheckingTypeUser,
         {6, 6},
         "\xC3\xA9\xC3\xBC\xF0\x9F\x98\x80@\xE5\x90\x8D\xF0\x9F\x98\x80"}},
       "\xC3\xA9\xC3\xBC\xF0\x9F\x98\x80@\xE5\x90\x8D\xF0\x9F\x98\x80"},
      {"\xF0\x9F\x98\x80*\xF0\x9F\x98\x80*",
       {{BXCMessageCheckingTypeBold, {2, 4}, "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"}},
       "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
      {"[@a|A] *b* [@a|A] *b*",
       {{BXCMessageCheckingTypeUser, {0, 6}, "@A *b* @A *b*"},
        {BXCMessageCheckingTypeBold, {7, 3}, "@A b @A b"},
        {BXCMessageCheckingTypeUser, {11, 6}, "@A b @A b"},
        {BXCMessageCheckingTypeBold, {18, 3}, "@A b @A b"}},
       "@A b @A b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Scan scan = ScanText(c.text);
    // Must hold before the loop, which indexes both lists with the same counter.
    ASSERT_EQ(scan.calls.size(), c.calls.size());
    for (size_t i = 0; i < c.calls.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(scan.calls[i].result.type(), c.calls[i].type);
      EXPECT_EQ(scan.calls[i].result.range(), c.calls[i].range);
      // Comparing the text at every step shows which callback caused a rewrite, and that a token
      // whose text was already changed leaves it alone.
      EXPECT_EQ(scan.calls[i].display, c.calls[i].display);
    }
    EXPECT_EQ(scan.returned, c.returned);
  }
}

// The results of a long text, without copying the display text per token.
std::vector<BXCMessageCheckingResult> LongScan(const std::string& text, std::string* returned) {
  std::vector<BXCMessageCheckingResult> results;
  *returned = BXCMessageFormatter::defaultFormatter()->enumerateMatchesInString(
      text, [&results](const BXCMessageCheckingResult& result, unsigned, bool*,
                       const BXCMessageFormatter::DisplayText&) { results.push_back(result); });
  return results;
}

// Twenty thousand markers: one token text met ten thousand times, and
// thousands of distinct bold spans around links that hold bold spans.
TEST(BXCMessageFormatterTest, TwentyThousandNestedMarkers) {
  std::string alternating;
  // A span takes "*a*" and the "a" behind it stays plain, so one span falls on every 4 units. The
  // 20001 units give 5000 spans, the last at 4999 * 4 = 19996, and one asterisk without a partner.
  for (int i = 0; i < 10000; ++i) alternating += "*a";
  std::string returned;
  const auto bold = LongScan(alternating + "*", &returned);
  ASSERT_EQ(bold.size(), 5000u);
  EXPECT_EQ(bold.back().range(), (BXCRange{19996, 3}));
  EXPECT_EQ(returned, std::string(10000, 'a') + "*");

  std::string nested;
  std::string shown;
  for (int i = 0; i < 3334; ++i) {
    const std::string n = std::to_string(i);
    // The asterisks pair up across the link rather than around it. The first span ends at the
    // asterisk before "y" and has nothing after its bar, so it shows nothing; the second is "*]x*"
    // and shows "]x". For i = 0 that leaves "y0]x ", with two spans per round, hence 6668.
    nested += "*x[https://a.test/" + n + "|*y" + n + "*]x* ";
    shown += "y" + n + "]x ";
  }
  const auto spans = LongScan(nested, &returned);
  ASSERT_EQ(spans.size(), 6668u);
  EXPECT_EQ(spans.back().type(), BXCMessageCheckingTypeBold);
  EXPECT_EQ(spans.back().displayString(), "]x");
  EXPECT_EQ(returned, shown);
}

TEST(BXCMessageFormatterTest, EmojiShortCodes) {
  const auto formatter = BXCMessageFormatter::defaultFormatter();
  EXPECT_EQ(formatter->emojify(":smile: :+1:"), "\xF0\x9F\x98\x84 \xF0\x9F\x91\x8D");
  EXPECT_EQ(formatter->unemojify("\xF0\x9F\x98\x84 \xF0\x9F\x91\x8D"), ":smile: :+1:");
  // An unknown name stays as text, and its closing colon can still open the next code: ":30:" is
  // no code, but ":smile:" right behind it is found.
  EXPECT_EQ(formatter->emojify(":nosuchname: at 10:30:smile:"),
            ":nosuchname: at 10:30\xF0\x9F\x98\x84");
  EXPECT_EQ(formatter->emojify("::smile"), "::smile");
  // The keycap is one emoji, longer than the digit it starts with.
  EXPECT_EQ(formatter->unemojify("1\xEF\xB8\x8F\xE2\x83\xA3 1"), ":one: 1");

  // Short codes turn into emoji after the callbacks, inside former tokens too.
  const Scan scan = ScanText("[@u1|:smile:] :+1:");
  // The callback still sees the short codes; only the returned text has the emoji.
  ASSERT_EQ(scan.calls.size(), 1u);
  EXPECT_EQ(scan.calls[0].display, "@:smile: :+1:");
  EXPECT_EQ(scan.returned, "@\xF0\x9F\x98\x84 \xF0\x9F\x91\x8D");
}

TEST(BXCMessageFormatterTest, LongAndHostileTexts) {
  // Long enough to expose a scan that recurses per character or goes back over the text at each
  // marker.
  const std::string inside(40000, 'x');
  const Scan bracket = ScanText("[@" + inside + "|Ann]");
  ASSERT_EQ(bracket.calls.size(), 1u);
  EXPECT_EQ(bracket.calls[0].result.uid(), inside);
  EXPECT_EQ(bracket.returned, "@Ann");

  const Scan bold = ScanText("*" + inside + "*");
  ASSERT_EQ(bold.calls.size(), 1u);
  // The 40000 letters plus the two asterisks.
  EXPECT_EQ(bold.calls[0].result.range().length, 40002u);

  const std::string openers(40000, '[');
  EXPECT_TRUE(ScanText(openers).calls.empty());
  // Further opening brackets inside a token are plain content, so the first one stays the start
  // and a single user token results.
  EXPECT_EQ(ScanText("[@" + openers + "]").calls.size(), 1u);
  EXPECT_TRUE(ScanText(std::string(40000, '*')).calls.empty());

  std::string bad_bytes;
  // Each round holds three cut-off UTF-8 sequences, a bracket that is never closed and one
  // asterisk. The 10000 asterisks pair into 5000 spans, and none may be left in the display text.
  for (int i = 0; i < 10000; ++i) bad_bytes += "\xC3[\xE2\x82*\xF0\x9F";
  size_t calls = 0;
  const std::string shown = BXCMessageFormatter::defaultFormatter()->enumerateMatchesInString(
      bad_bytes,
      [&](const BXCMessageCheckingResult&, unsigned, bool*, const std::string&) { ++calls; });
  EXPECT_EQ(calls, 5000u);
  EXPECT_EQ(shown.find('*'), std::string::npos);
}

TEST(BXCMessageFormatterTest, MentionTokenOfAUser) {
  // Name and display name differ in case only, so the token below shows that the display name is
  // the one used.
  const auto ann = BXCUser::createWithUserID("u1", "ann", "Ann", "", "", 0, 1, "", "", "");
  EXPECT_EQ(BXCMessageFormatter::defaultFormatter()->formatUserAtStringByUser(*ann), "[@u1|Ann]");
  // The default formatter is one shared object, not a new one per call.
  EXPECT_EQ(BXCMessageFormatter::defaultFormatter(), BXCMessageFormatter::defaultFormatter());
}

// The token is built as it stands; a name holding "]" or "|" reads back as
// the scanner's rules make it.
TEST(BXCMessageFormatterTest, ChannelTokenOfAChannelAndHowItReadsBack) {
  // For "a]b" the token ends at the first "]", giving "#a" with "b]" left behind. For "a|b" there
  // are two bars, so the label is not split off and the whole inside is shown after another "#".
  const struct {
    const char* name;
    const char* token;
    const char* shown;
  } cases[] = {
      {"general", "[#c9|general]", "#general"},
      {"a]b", "[#c9|a]b]", "#ab]"},
      {"a|b", "[#c9|a|b]", "##c9|a|b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto channel =
        BXCChannel::createWithChannelID("c9", c.name, 0, "u1", true, true, false, false);
    const std::string token =
        BXCMessageFormatter::defaultFormatter()->formatChannelPoundStringByChannel(*channel);
    EXPECT_EQ(token, c.token);
    const Scan scan = ScanText(token);
    ASSERT_EQ(scan.calls.size(), 1u);
    EXPECT_EQ(scan.calls[0].result.type(), BXCMessageCheckingTypeChannel);
    // The id is read up to the first bar, so it survives even where the label does not.
    EXPECT_EQ(scan.calls[0].result.channelID(), "c9");
    EXPECT_EQ(scan.returned, c.shown);
  }
}

}  // namespace
}  // namespace brixo::test
