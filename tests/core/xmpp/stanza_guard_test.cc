#include "core/xmpp/stanza_guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace brixo {
namespace {

using Skip = StanzaGuard::Skip;
using Verdict = StanzaGuard::Verdict;

const std::string kHeader =
    "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
    "xmlns:stream='http://etherx.jabber.org/streams' id='s1' version='1.0'>";

std::string Repeat(const std::string& text, int count) {
  std::string repeated;
  for (int i = 0; i < count; ++i) repeated += text;
  return repeated;
}

std::string Nested(int levels, const std::string& inner = "") {
  return Repeat("<a>", levels) + inner + Repeat("</a>", levels);
}

std::string Ordinary(const std::string& body) {
  return "<message type='chat'><body>" + body + "</body></message>";
}

struct Outcome {
  Verdict verdict = Verdict::kPass;
  std::string passed;
  std::vector<Skip> skipped;
};

// Feeds `stream` to one guard in the pieces that `cuts` (ascending offsets) make.
Outcome Feed(const std::string& stream, const std::vector<size_t>& cuts,
             size_t limit = StanzaGuard::kMaxStanzaBytes) {
  StanzaGuard guard(limit);
  Outcome outcome;
  size_t at = 0;
  for (size_t i = 0; i <= cuts.size(); ++i) {
    const size_t end = i < cuts.size() ? cuts[i] : stream.size();
    outcome.verdict = guard.Scan(std::string_view(stream).substr(at, end - at), &outcome.passed,
                                 &outcome.skipped);
    at = end;
  }
  return outcome;
}

std::vector<size_t> Pieces(size_t size, size_t piece) {
  std::vector<size_t> cuts;
  for (size_t at = piece; at < size; at += piece) cuts.push_back(at);
  return cuts;
}

TEST(StanzaGuardTest, SkipsWhatIsOverTheLimitsWhereverTheBytesAreCut) {
  const std::string tricky =
      "<message to='a>b' note=\"</x>\"><body>1 &lt; 2</body><!-- <b><c> -->"
      "<![CDATA[<d><e>]]><x/><y a='/'/></message>";
  const std::string first = Ordinary("first");
  const std::string second = Ordinary("second");
  const std::string restart = kHeader + "<proceed/>" + kHeader + "<iq type='result'/>";
  // Innermost elements with markup in their attributes and a comment.
  const std::string awkward = "<a x='/>' y=\"<a>\"><a/><!-- </a> --></a>";
  const std::string deep = "<message>" + Nested(66, awkward) + "</message>";
  const std::string root = "<s:stream xmlns:s='http://etherx.jabber.org/streams'>";
  const std::string large = "<message><body>" + std::string(200, 'x') + "</body></message>";
  const struct {
    const char* name;
    std::string stream;
    Verdict verdict;
    std::string passed;
    std::vector<Skip> skipped;
    size_t limit = StanzaGuard::kMaxStanzaBytes;
  } cases[] = {
      {"ordinary stanzas",
       kHeader + tricky + " \n<presence/>",
       Verdict::kPass,
       kHeader + tricky + " \n<presence/>",
       {}},
      {"a restarted stream",
       restart + "<message>" + Nested(63) + "</message>",
       Verdict::kPass,
       restart + "<message>" + Nested(63) + "</message>",
       {}},
      {"65 levels between two stanzas",
       kHeader + first + "<message>" + Nested(64) + "</message>" + second,
       Verdict::kPass,
       kHeader + first + second,
       {Skip::kTooDeep}},
      {"deep with awkward inner elements",
       kHeader + first + deep + deep + second,
       Verdict::kPass,
       kHeader + first + second,
       {Skip::kTooDeep, Skip::kTooDeep}},
      {"deep after a restart",
       restart + Nested(65) + first,
       Verdict::kPass,
       restart + first,
       {Skip::kTooDeep}},
      {"a stanza one byte over a small limit",
       kHeader + first + large + second,
       Verdict::kPass,
       kHeader + first + second,
       {Skip::kTooLarge},
       large.size() - 1},
      {"a stanza just within a small limit",
       kHeader + large + second,
       Verdict::kPass,
       kHeader + large + second,
       {},
       large.size()},
      {"a start tag over a small limit",
       kHeader + "<message a='" + std::string(300, 'y') + "'/>" + second,
       Verdict::kPass,
       kHeader + second,
       {Skip::kTooLarge},
       200},
      {"the end of the stream",
       kHeader + tricky + "</stream:stream>" + first,
       Verdict::kStreamClosed,
       kHeader + tricky,
       {}},
      {"the end of the stream right after a skipped stanza",
       kHeader + "<message>" + Nested(65) + "</message></stream:stream>" + first,
       Verdict::kStreamClosed,
       kHeader,
       {Skip::kTooDeep}},
      {"an end tag before any stream", "</stream:stream>", Verdict::kStreamClosed, "", {}},
      {"a stream header over a small limit",
       kHeader + first,
       Verdict::kHeaderTooLarge,
       "<?xml version='1.0'?>",
       {},
       100},
      {"a restart header over a small limit",
       kHeader + "<stream:stream xmlns:stream='http://etherx.jabber.org/streams' a='" +
           std::string(300, 'z') + "'>",
       Verdict::kHeaderTooLarge,
       kHeader,
       {},
       200},
      {"a stanza before the stream header", first + kHeader, Verdict::kNotAStream, "", {}},
      {"a root that is not in the stream namespace",
       "<stream:stream xmlns:stream='urn:x'>" + first,
       Verdict::kNotAStream,
       "",
       {}},
      // The parser takes a stream root without its namespace for a stanza:
      // so does the guard, and it passes only once the stanza is whole.
      {"a second root without its namespace",
       kHeader + "<stream:stream>" + first + "</stream:stream>" + second,
       Verdict::kPass,
       kHeader + "<stream:stream>" + first + "</stream:stream>" + second,
       {}},
      // A quoted ">" ends no tag, whether the tag is read byte by byte (a
      // stanza's own), within a stanza or in one being skipped.
      {"'>' in quoted values",
       kHeader + "<message id='a/>b' to=\"c>\"><body>hi</body><x a='/>'></x></message>" + first,
       Verdict::kPass,
       kHeader + "<message id='a/>b' to=\"c>\"><body>hi</body><x a='/>'></x></message>" + first,
       {}},
      {"'>' in quoted values of a skipped stanza",
       kHeader + "<message id='/>'>" + Nested(65, "<a x='/>' y=\">\"></a>") + "</message>" + first,
       Verdict::kPass,
       kHeader + first,
       {Skip::kTooDeep}},
      {"a stream root inside a stanza",
       kHeader + "<message>" + Repeat(root, 64) + "<body/>",
       Verdict::kPass,
       kHeader,
       {Skip::kTooDeep}},
  };
  for (const auto& c : cases) {
    for (size_t piece = 1; piece <= std::min<size_t>(c.stream.size(), 128); ++piece) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      const Outcome outcome = Feed(c.stream, Pieces(c.stream.size(), piece), c.limit);
      ASSERT_EQ(outcome.verdict, c.verdict);
      ASSERT_EQ(outcome.passed, c.passed);
      ASSERT_EQ(outcome.skipped, c.skipped);
    }
    for (size_t cut = 1; cut < c.stream.size(); ++cut) {
      SCOPED_TRACE(std::string(c.name) + ", cut at " + std::to_string(cut));
      const Outcome outcome = Feed(c.stream, {cut}, c.limit);
      ASSERT_EQ(outcome.verdict, c.verdict);
      ASSERT_EQ(outcome.passed, c.passed);
      ASSERT_EQ(outcome.skipped, c.skipped);
    }
  }
}

TEST(StanzaGuardTest, OneStanzaMayHoldAMebibyteAndALargerOneIsSkipped) {
  const std::string filler(StanzaGuard::kMaxStanzaBytes - Ordinary("").size(), 'x');
  const std::string largest = Ordinary(filler);
  ASSERT_EQ(largest.size(), StanzaGuard::kMaxStanzaBytes);
  const std::string huge = Ordinary(filler + "x");
  const std::string after = Ordinary("after");
  const Outcome outcome = Feed(kHeader + largest + huge + largest + after,
                               Pieces(kHeader.size() + 3 * largest.size() + after.size(), 4096));
  EXPECT_EQ(outcome.verdict, Verdict::kPass);
  EXPECT_EQ(outcome.skipped, std::vector<Skip>{Skip::kTooLarge});
  EXPECT_TRUE(outcome.passed == kHeader + largest + largest + after);
}

// A stanza that never ends is dropped as it comes; the stream's end still counts.
TEST(StanzaGuardTest, AnEndlessStanzaPassesNothingUntilTheNextConnection) {
  StanzaGuard guard;
  std::string passed;
  std::vector<Skip> skipped;
  ASSERT_EQ(guard.Scan(kHeader + "<message><body>", &passed, &skipped), Verdict::kPass);
  const std::string block(64 * 1024, 'x');
  for (int i = 0; i < 40; ++i) ASSERT_EQ(guard.Scan(block, &passed, &skipped), Verdict::kPass);
  // A deep one cut mid-tag, left open by a server that goes away.
  const std::string cut = "<message>" + Repeat("<a>", 70) + "<a x='1";
  ASSERT_EQ(guard.Scan(cut, &passed, &skipped), Verdict::kPass);
  EXPECT_EQ(passed, kHeader);
  EXPECT_EQ(skipped, std::vector<Skip>{Skip::kTooLarge});

  guard.Reset();
  passed.clear();
  skipped.clear();
  EXPECT_EQ(guard.Scan(kHeader + Ordinary("next"), &passed, &skipped), Verdict::kPass);
  EXPECT_EQ(passed, kHeader + Ordinary("next"));
  EXPECT_TRUE(skipped.empty());
}

TEST(StanzaGuardTest, NothingPassesOnceRefused) {
  StanzaGuard guard;
  std::string passed;
  std::vector<Skip> skipped;
  ASSERT_EQ(guard.Scan(kHeader + "<presence/></stream:stream>", &passed, &skipped),
            Verdict::kStreamClosed);
  EXPECT_EQ(passed, kHeader + "<presence/>");
  passed.clear();
  EXPECT_EQ(guard.Scan("<presence/>", &passed, &skipped), Verdict::kStreamClosed);
  EXPECT_EQ(passed, "");
  guard.Reset();
  EXPECT_EQ(guard.Scan(kHeader + "<presence/>", &passed, &skipped), Verdict::kPass);
  EXPECT_EQ(passed, kHeader + "<presence/>");
}

}  // namespace
}  // namespace brixo
