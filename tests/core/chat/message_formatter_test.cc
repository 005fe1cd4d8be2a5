/*
 * Pins down how chat markup is cut into tokens, classified and turned into display text. Most
 * scanning tests go through Scan, which copies the formatter's results into plain tokens, and
 * Describe, which folds them into one string, so a single comparison covers kind, offset, length
 * and text. A table fixes known cases, and random texts are then compared with a regular
 * expression. The last tests cover the shared formatter's lifetime and mention tokens, which
 * depend on the default director being installed.
 */
#include "core/chat/message_formatter.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/director/director.h"
#include "core/user/user_manager.h"
#include "support/test_director.h"
#include "support/test_environment.h"

namespace brixo {
namespace {

using Kind = MessageCheckingResult::CheckingType;

// Location and length count bytes, not characters: in "日本 [@u1|Ann]" the token starts at 7, after
// two three-byte characters and a space.
struct Token {
  Kind kind;
  long long location;
  long long length;
  std::string text;
};

std::vector<Token> Scan(const std::string& text) {
  std::vector<Token> tokens;
  for (const auto& result : MessageFormatter::SharedFormatter()->ReadFormattedMessage(text)) {
    tokens.push_back(
        {result->checking_type(), result->location(), result->length(), result->text()});
  }
  return tokens;
}

// Writes each token as kind@location+length:text plus a space, for example "1@3+9:[@u1|Ann] ". No
// tokens give an empty string.
std::string Describe(const std::vector<Token>& tokens) {
  std::string out;
  for (const Token& token : tokens) {
    out += std::to_string(token.kind) + "@" + std::to_string(token.location) + "+" +
           std::to_string(token.length) + ":" + token.text + " ";
  }
  return out;
}

struct ScanCase {
  std::string text;
  std::string tokens;  // Describe() of the expected tokens
  std::string display;
};

TEST(MessageFormatterTest, TokensOffsetsAndDisplayForm) {
  // A token's text is taken whole, so in "*[@u1|Ann]*" the stars win and the mention inside is not
  // a token of its own. The display drops the outer pair, splits "[@u1|Ann]" at the bar and shows
  // "Ann]". Empty pieces are ignored, so "[@u1||Ann]" still has two. A color token includes the
  // whitespace after it, which makes "#ff0000 " eight bytes long.
  const std::vector<ScanCase> cases = {
      {"hi [@u1|Ann] and [#c9|general]", "1@3+9:[@u1|Ann] 2@17+13:[#c9|general] ",
       "hi @Ann and general"},
      {"*[@u1|Ann]* [@u1|Ann]", "4@0+11:*[@u1|Ann]* 1@12+9:[@u1|Ann] ", "Ann] @Ann"},
      {"#ff0000 red", "5@0+8:#ff0000  ", "#ff0000 red"},
      {"see #ff0000", "5@4+7:#ff0000 ", "see #ff0000"},
      {"#ff0000x", "", "#ff0000x"},
      {"#ZZZZZZ\n", "5@0+8:#ZZZZZZ\n ", "#ZZZZZZ\n"},
      {"#ab_`^[\t", "5@0+8:#ab_`^[\t ", "#ab_`^[\t"},
      {"#ff00g0 ", "", "#ff00g0 "},
      {"[x[y]z]", "6@0+5:[x[y] ", "[x[y]z]"},
      {"*hello*", "0@0+7:*hello* ", "hello"},
      {"*bold*", "4@0+6:*bold* ", "bold"},
      {"*a|b*", "4@0+5:*a|b* ", "b"},
      {"[!deploy|Deploy now]", "3@0+20:[!deploy|Deploy now] ", "Deploy now"},
      {"[help|site]", "0@0+11:[help|site] ", "site"},
      {"[help]", "0@0+6:[help] ", "help"},
      {"[h|x|y]", "0@0+7:[h|x|y] ", "h|x|y"},
      {"[abc]", "6@0+5:[abc] ", "[abc]"},
      {"[@u1||Ann]", "1@0+10:[@u1||Ann] ", "@Ann"},
      {"[] ** [", "", "[] ** ["},
      {"***a* *", "4@2+3:*a* ", "**a *"},
      {"", "", ""},
      {"a [\nb] c", "6@2+4:[\nb] ", "a [\nb] c"},
      {"日本 [@u1|Ann]", "1@7+9:[@u1|Ann] ", "日本 @Ann"},
      // Tokens of other users without the two-piece shape show as typed.
      {"[@u1] [#c|a|b] *!x* [!|]", "1@0+5:[@u1] 2@6+8:[#c|a|b] 3@15+4:*!x* 3@20+4:[!|] ",
       "[@u1] [#c|a|b] *!x* [!|]"},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Describe(Scan(c.text)), c.tokens);
    EXPECT_EQ(MessageFormatter::SharedFormatter()->ExtractDisplayString(c.text), c.display);
  }
}

TEST(MessageFormatterTest, TargetsOfEachKind) {
  struct TargetCase {
    std::string token;
    std::string link;
    std::string uid;
    std::string channel;
  };
  // Uid and channel keep their leading sign and take the first piece, however many follow. A link
  // is split only when it has exactly two pieces, so "[h|x|y]" keeps its whole inner text.
  const std::vector<TargetCase> cases = {
      {"[http://a.test|site]", "http://a.test", "", ""},
      {"[h|x|y]", "h|x|y", "", ""},
      {"[@u1|Ann]", "", "@u1", ""},
      {"[@u1]", "", "@u1", ""},
      {"[#c9|general]", "", "", "#c9"},
      {"[#c9|a|b]", "", "", "#c9"},
      {"*bold*", "", "", ""},
  };
  for (const TargetCase& c : cases) {
    SCOPED_TRACE(c.token);
    const auto results = MessageFormatter::SharedFormatter()->ReadFormattedMessage(c.token);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->GetLink(), c.link);
    EXPECT_EQ(results[0]->GetUid(), c.uid);
    EXPECT_EQ(results[0]->GetChannelId(), c.channel);
  }
}

TEST(MessageFormatterTest, ClassifiesBySecondByteFirst) {
  const auto formatter = MessageFormatter::SharedFormatter();
  // The second byte outranks the first: "*#x*" is a channel despite its stars, and "#hhhhhh" a
  // link because of the h. The first byte decides only when the second says nothing, as the "a" in
  // "#abcdef".
  EXPECT_EQ(formatter->CheckingTypeFromMessage("*#x*"), MessageCheckingResult::CHANNEL);
  EXPECT_EQ(formatter->CheckingTypeFromMessage("#hhhhhh"), MessageCheckingResult::LINK);
  EXPECT_EQ(formatter->CheckingTypeFromMessage("#abcdef"), MessageCheckingResult::HEX_COLOR);
  EXPECT_EQ(formatter->CheckingTypeFromMessage("*"), MessageCheckingResult::BOLD);
  EXPECT_EQ(formatter->CheckingTypeFromMessage(""), MessageCheckingResult::OTHER);
}

// The scanner must find exactly what the markup's regular expression finds.
TEST(MessageFormatterTest, AgreesWithThePatternOnRandomTexts) {
  // The range A-f spans more than hex digits: it takes in G to Z and the six characters between Z
  // and a. The alphabet below includes some of these so that the scanner is held to the same
  // range.
  const std::regex pattern(R"(\[[^\]]+\]|\*[^\*]+\*|#[0-9a-fA-f]{6}(\s|$))");
  const std::string alphabet = "[]*#|@!h abcdef0123ZF_`\\^\n\tx";
  // The fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 random(12);
  std::set<Kind> kinds_seen;
  for (int round = 0; round < 5000; ++round) {
    std::string text(random() % 32, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    std::vector<Token> expected;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
         it != std::sregex_iterator(); ++it) {
      const std::string match = it->str();
      // The kind comes from the formatter itself, so the pattern independently checks only where
      // tokens start and end.
      expected.push_back({MessageFormatter::SharedFormatter()->CheckingTypeFromMessage(match),
                          it->position(), it->length(), match});
    }
    ASSERT_EQ(Describe(Scan(text)), Describe(expected)) << "text: " << text;
    for (const Token& token : expected) kinds_seen.insert(token.kind);
  }
  EXPECT_EQ(kinds_seen.size(), 7u) << "every kind was compared";
}

TEST(MessageFormatterTest, MegabyteRunsOfOpenersGiveNoTokens) {
  // None of these runs can hold a token: the bracket never closes, nothing stands between the
  // stars, and '#' is no color digit. Searching to the end again from each of the 1048576 brackets
  // would take about 2^39 steps, so the scan must not restart that way.
  for (const char opener : {'[', '*', '#'}) {
    const std::string text(1 << 20, opener);
    EXPECT_TRUE(Scan(text).empty()) << opener;
    EXPECT_EQ(MessageFormatter::SharedFormatter()->ExtractDisplayString(text), text);
  }
  const std::string one_bracket_token = "[" + std::string(1 << 20, 'x') + "]";
  EXPECT_EQ(Scan(one_bracket_token).size(), 1u);
}

TEST(MessageFormatterTest, SharedFormatterIsCreatedOnceAcrossThreadsAndSurvivesPurge) {
  // Purging first makes the eight threads compete to create the formatter. Each writes only its
  // own slot, and the vector is never resized, so no lock is needed.
  MessageFormatter::PurgeSharedFormatter();
  std::vector<const MessageFormatter*> seen(8);
  std::vector<std::thread> threads;
  for (auto& slot : seen) {
    threads.emplace_back([&slot] { slot = MessageFormatter::SharedFormatter().get(); });
  }
  for (auto& thread : threads) thread.join();
  for (const MessageFormatter* formatter : seen) EXPECT_EQ(formatter, seen[0]);

  // A holder must be able to go on using its formatter after the shared one is dropped.
  const auto held = MessageFormatter::SharedFormatter();
  MessageFormatter::PurgeSharedFormatter();
  EXPECT_EQ(held->ExtractDisplayString("[@u|A]"), "@A");
}

TEST(MessageFormatterTest, MentionTokenNamesTheUserAsCachedOrByUid) {
  const MessageFormatter formatter;
  // Must run before a director is installed: without a session the uid stands in for the name.
  EXPECT_EQ(formatter.FormatUserAtStringByUser("u2"), "[@u2|u2]") << "no session";

  const auto director = test::InstallTestDirector(test::MakeTempDir("mention"));
  // The apostrophe checks that a uid with a quote in it is stored and found unchanged.
  for (const std::string uid : {"u2", "o'brien"}) {
    director->user_manager()->SaveUserToCache(
        User(uid, "bo", "Bo Bright", "", "", User::kStateActive, false), 1);
  }
  EXPECT_EQ(formatter.FormatUserAtStringByUser("u2"), "[@u2|Bo Bright]");
  EXPECT_EQ(formatter.FormatUserAtStringByUser("o'brien"), "[@o'brien|Bo Bright]");
  EXPECT_EQ(formatter.FormatUserAtStringByUser("u9"), "[@u9|u9]");
  EXPECT_EQ(formatter.ExtractDisplayString("hi " + formatter.FormatUserAtStringByUser("u2")),
            "hi @Bo Bright");
  // The default director is global and would otherwise stay installed for later tests.
  Director::ResetDefaultDirector(nullptr);
}

}  // namespace
}  // namespace brixo
