#include "core/xmpp/stanza_guard.h"

#include <gtest/gtest.h>

#include <string>

namespace brixo {
namespace {

using Verdict = StanzaGuard::Verdict;

const std::string kHeader =
    "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
    "xmlns:stream='http://etherx.jabber.org/streams' id='s1' version='1.0'>";

std::string Nested(int levels, const std::string& inner = "") {
  std::string xml;
  for (int i = 0; i < levels; ++i) xml += "<a>";
  xml += inner;
  for (int i = 0; i < levels; ++i) xml += "</a>";
  return xml;
}

struct Outcome {
  Verdict verdict = Verdict::kPass;
  size_t accepted = 0;
};

// Feeds `stream` in pieces of `piece` bytes; what passed in total and the last verdict.
Outcome Feed(const std::string& stream, size_t piece) {
  StanzaGuard guard;
  Outcome outcome;
  for (size_t at = 0; at < stream.size(); at += piece) {
    std::string pass;
    outcome.verdict = guard.Scan(std::string_view(stream).substr(at, piece), &pass);
    outcome.accepted += pass.size();
    if (outcome.verdict != Verdict::kPass) break;
  }
  return outcome;
}

TEST(StanzaGuardTest, ChecksDepthSizeAndTheStreamEndWhereverTheBytesAreCut) {
  const std::string tricky =
      "<message to='a>b' note=\"</x>\"><body>1 &lt; 2</body><!-- <b><c> -->"
      "<![CDATA[<d><e>]]><x/><y a='/'/></message>";
  const std::string restart = kHeader + "<proceed/>" + kHeader + "<iq type='result'/>";
  const struct {
    const char* name;
    std::string stream;
    Verdict verdict;
    // Bytes passed on, never part of a tag; the whole stream when it passes.
    size_t accepted;
  } cases[] = {
      {"ordinary stanzas", kHeader + tricky + "<presence/>", Verdict::kPass, 0},
      {"a restarted stream", restart + "<message>" + Nested(63) + "</message>", Verdict::kPass, 0},
      {"64 levels", kHeader + "<message>" + Nested(63) + "</message>", Verdict::kPass, 0},
      {"65 levels", kHeader + "<message>" + Nested(64) + "</message>", Verdict::kTooDeep,
       kHeader.size() + 9 + 63 * 3},
      {"deep after a restart", restart + Nested(65), Verdict::kTooDeep, restart.size() + 64 * 3},
      {"the end of the stream", kHeader + tricky + "</stream:stream>", Verdict::kStreamClosed,
       kHeader.size() + tricky.size()},
      {"an end tag before any stream", "</stream:stream>", Verdict::kStreamClosed, 0},
  };
  for (const auto& c : cases) {
    const size_t accepted = c.verdict == Verdict::kPass ? c.stream.size() : c.accepted;
    for (size_t piece = 1; piece <= c.stream.size(); ++piece) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      const Outcome outcome = Feed(c.stream, piece);
      ASSERT_EQ(outcome.verdict, c.verdict);
      ASSERT_EQ(outcome.accepted, accepted);
    }
  }
}

TEST(StanzaGuardTest, OneStanzaMayHoldAMebibyte) {
  const std::string body(StanzaGuard::kMaxStanzaBytes - 40, 'x');
  const std::string stanza = "<message><body>" + body + "</body></message>";
  ASSERT_LE(stanza.size(), StanzaGuard::kMaxStanzaBytes);
  // Each of two stanzas under the limit passes; one past it does not.
  EXPECT_EQ(Feed(kHeader + stanza + stanza, 4096).verdict, Verdict::kPass);
  const std::string huge = "<message><body>" + body + body + "</body></message>";
  const Outcome outcome = Feed(kHeader + huge, 4096);
  EXPECT_EQ(outcome.verdict, Verdict::kTooLarge);
  EXPECT_EQ(outcome.accepted, kHeader.size() + StanzaGuard::kMaxStanzaBytes);
}

TEST(StanzaGuardTest, NothingPassesOnceRefused) {
  StanzaGuard guard;
  std::string pass;
  ASSERT_EQ(guard.Scan(kHeader + "<presence/></stream:stream>", &pass), Verdict::kStreamClosed);
  EXPECT_EQ(pass, kHeader + "<presence/>");
  pass.clear();
  EXPECT_EQ(guard.Scan("<presence/>", &pass), Verdict::kStreamClosed);
  EXPECT_EQ(pass, "");
  guard.Reset();
  EXPECT_EQ(guard.Scan(kHeader + "<presence/>", &pass), Verdict::kPass);
  EXPECT_EQ(pass, kHeader + "<presence/>");
}

}  // namespace
}  // namespace brixo
