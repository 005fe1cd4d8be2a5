/*
 * Checks that each \r\n pair and each lone \r comes out as one \n however the input is cut.
 * NormalizedInPieces feeds the pieces in order to one XmlLineEnds, which has to remember between
 * calls how the last piece ended. Fixed texts pin exact results; random ones are compared with
 * Reference, which sees the whole text.
 */
#include "core/xmpp/xml_line_ends.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace brixo {
namespace {

// XML's rule stated plainly, over a whole text.
std::string Reference(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
      continue;
    }
    out += '\n';
    // For "\r\r\n" the first \r stands alone and the second takes the \n with it, giving "\n\n".
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return out;
}

// Cuts must ascend and stay within the text; equal cuts give empty pieces.
std::string NormalizedInPieces(const std::string& text, const std::vector<size_t>& cuts) {
  XmlLineEnds line_ends;
  std::string out;
  size_t begin = 0;
  for (size_t cut : cuts) {
    std::string piece = text.substr(begin, cut - begin);
    line_ends.Normalize(&piece);
    out += piece;
    begin = cut;
  }
  std::string rest = text.substr(begin);
  line_ends.Normalize(&rest);
  return out + rest;
}

TEST(XmlLineEndsTest, KnownTexts) {
  const struct {
    std::string text;
    // Cut at 2, "a\r\nb" arrives as "a\r" and "\nb", and the leading \n must vanish.
    std::vector<size_t> cuts;
    std::string normalized;
  } cases[] = {
      {"", {}, ""},
      {"plain\ntext", {}, "plain\ntext"},
      {"a\r\nb", {}, "a\nb"},
      {"a\rb", {}, "a\nb"},
      {"\r\r\n\n\r", {}, "\n\n\n\n"},
      {"a\r\nb", {2}, "a\nb"},
      {"a\r\nb", {1}, "a\nb"},
      {"\r", {0, 0, 1, 1}, "\n"},
      {"\r\n\r\n", {1, 2, 3}, "\n\n"},
      {"&#13;\n", {}, "&#13;\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NormalizedInPieces(c.text, c.cuts), c.normalized) << testing::PrintToString(c.text);
  }
}

// However a stream is cut into reads, it comes out as the rule gives the
// whole of it.
TEST(XmlLineEndsTest, AnyCutOfAnyTextFollowsTheRule) {
  std::mt19937 random(97);
  const char alphabet[] = {'\r', '\n', 'a', '<', '\0'};
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 24, ' ');
    for (char& c : text) c = alphabet[random() % sizeof(alphabet)];
    std::vector<size_t> cuts;
    size_t at = 0;
    while (at < text.size() && random() % 3 != 0) {
      // A step of 0 repeats a cut, and the largest lands on the end.
      at += random() % (text.size() - at + 1);
      cuts.push_back(at);
    }
    ASSERT_EQ(NormalizedInPieces(text, cuts), Reference(text))
        << "seed 97, round " << round << ": " << testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace brixo
