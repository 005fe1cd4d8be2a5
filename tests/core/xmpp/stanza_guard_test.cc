/*
 * Feeds XMPP streams to StanzaGuard, cut at many places, and compares the text passed on, the
 * verdict and the list of skipped stanzas with what is expected. Small helpers build the stanzas,
 * and Feed runs one guard over all pieces of a stream, so what the guard remembers between scans
 * is under test throughout. The first tests cover the size and depth limits, refusal, Reset and
 * the end of the clear stream; the later ones cover the rewriting of character references. The
 * last test takes its streams from a seeded generator that also knows the expected output, and
 * gives the guard's result to gloox's own parser.
 */
#include "core/xmpp/stanza_guard.h"

#include <gloox/parser.h>
#include <gloox/tag.h>
#include <gloox/taghandler.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace brixo {
namespace {

using Skip = StanzaGuard::Skip;
using Verdict = StanzaGuard::Verdict;

// The root is left open, so stanzas can follow as its children, and appending the header a second
// time restarts the stream. Its start tag alone is 107 bytes long, which is why a limit of 100
// below refuses it after the XML declaration has already passed.
const std::string kHeader =
    "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
    "xmlns:stream='http://etherx.jabber.org/streams' id='s1' version='1.0'>";

std::string Repeat(const std::string& text, int count) {
  std::string repeated;
  for (int i = 0; i < count; ++i) repeated += text;
  return repeated;
}

// Nested(2, "x") gives <a><a>x</a></a>. Inside a <message> the depth is one more than `levels`,
// because the stanza itself counts: 63 levels in a message make 64 and pass, 64 make 65 and are
// skipped.
std::string Nested(int levels, const std::string& inner = "") {
  return Repeat("<a>", levels) + inner + Repeat("</a>", levels);
}

// The body goes in unescaped, so callers can put markup or character references into it.
std::string Ordinary(const std::string& body) {
  return "<message type='chat'><body>" + body + "</body></message>";
}

// The verdict is that of the last scan alone, while the passed text and the skips add up over all
// scans.
struct Outcome {
  Verdict verdict = Verdict::kPass;
  std::string passed;
  std::vector<Skip> skipped;
};

// Feeds `stream` to one guard in the pieces that `cuts` (ascending offsets)
// make, each scan into a text of its own, as the connection hands it on.
Outcome Feed(const std::string& stream, const std::vector<size_t>& cuts,
             size_t limit = StanzaGuard::kMaxStanzaBytes) {
  // One guard must see every piece: a tag, a quoted value or a reference may begin in one scan and
  // end in the next.
  StanzaGuard guard(limit);
  Outcome outcome;
  size_t at = 0;
  // The turn past the last cut takes the rest of the stream. With ten bytes and a cut at 3 the
  // pieces are [0, 3) and [3, 10); without cuts the whole stream is one piece.
  for (size_t i = 0; i <= cuts.size(); ++i) {
    const size_t end = i < cuts.size() ? cuts[i] : stream.size();
    std::string passed;
    // Each scan overwrites the verdict, so a refusal in an early piece is seen at the end only if
    // the guard repeats it for every later piece.
    outcome.verdict =
        guard.Scan(std::string_view(stream).substr(at, end - at), &passed, &outcome.skipped);
    outcome.passed += passed;
    at = end;
  }
  return outcome;
}

// A size of 10 in pieces of 4 gives the cuts 4 and 8, hence pieces of 4, 4 and 2 bytes. A piece as
// long as the stream gives no cut. `piece` must not be zero, or the loop would never end.
std::vector<size_t> Pieces(size_t size, size_t piece) {
  std::vector<size_t> cuts;
  for (size_t at = piece; at < size; at += piece) cuts.push_back(at);
  return cuts;
}

TEST(StanzaGuardTest, SkipsWhatIsOverTheLimitsWhereverTheBytesAreCut) {
  // Nearly every way to write a ">" or "<" that is no markup: in quoted values, a comment and a
  // CDATA section. Counting the unclosed <b>, <c>, <d> and <e> as levels would leave the stanza
  // open for good.
  const std::string tricky =
      "<message to='a>b' note=\"</x>\"><body>1 &lt; 2</body><!-- <b><c> -->"
      "<![CDATA[<d><e>]]><x/><y a='/'/></message>";
  const std::string first = Ordinary("first");
  const std::string second = Ordinary("second");
  const std::string restart = kHeader + "<proceed/>" + kHeader + "<iq type='result'/>";
  // Innermost elements with markup in their attributes and a comment.
  const std::string awkward = "<a x='/>' y=\"<a>\"><a/><!-- </a> --></a>";
  const std::string deep = "<message>" + Nested(66, awkward) + "</message>";
  // Inside a stanza this root must count as a plain level and not as a restart: 64 of them within
  // a <message> make 65 levels, so that case ends as too deep.
  const std::string root = "<s:stream xmlns:s='http://etherx.jabber.org/streams'>";
  // 232 bytes in all. The cases below set the limit to 231, which skips it, and to 232, which
  // passes it: the limit itself is still allowed.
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
    // Pieces of one size put many cuts into a stream. The bound by the stream's size stops a short
    // stream from being fed whole again and again: the 16 bytes of </stream:stream> get pieces of
    // 1 to 16.
    for (size_t piece = 1; piece <= std::min<size_t>(c.stream.size(), 128); ++piece) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      const Outcome outcome = Feed(c.stream, Pieces(c.stream.size(), piece), c.limit);
      ASSERT_EQ(outcome.verdict, c.verdict);
      ASSERT_EQ(outcome.passed, c.passed);
      ASSERT_EQ(outcome.skipped, c.skipped);
    }
    // A single cut at each offset tries every pair of neighbouring bytes as a boundary, with all
    // else arriving together. Starting at 1 and stopping before the end keeps both pieces
    // non-empty.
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
  // The tags of an empty message take 44 bytes, so the filler is the limit less 44 and the stanza
  // comes to exactly the limit.
  const std::string filler(StanzaGuard::kMaxStanzaBytes - Ordinary("").size(), 'x');
  const std::string largest = Ordinary(filler);
  ASSERT_EQ(largest.size(), StanzaGuard::kMaxStanzaBytes);
  const std::string huge = Ordinary(filler + "x");
  const std::string after = Ordinary("after");
  // The second `largest` shows that a skipped stanza leaves nothing behind that would count
  // against the size of the next.
  const Outcome outcome = Feed(kHeader + largest + huge + largest + after,
                               Pieces(kHeader.size() + 3 * largest.size() + after.size(), 4096));
  EXPECT_EQ(outcome.verdict, Verdict::kPass);
  EXPECT_EQ(outcome.skipped, std::vector<Skip>{Skip::kTooLarge});
  // Compared with == inside EXPECT_TRUE, because EXPECT_EQ would print both texts, more than two
  // mebibytes each, on a failure.
  EXPECT_TRUE(outcome.passed == kHeader + largest + largest + after);
}

// A stanza that never ends is dropped as it comes; the stream's end still counts.
TEST(StanzaGuardTest, AnEndlessStanzaPassesNothingUntilTheNextConnection) {
  StanzaGuard guard;
  std::string passed;
  std::vector<Skip> skipped;
  // Only the header may pass here: an open stanza is held back until its end tag has come.
  ASSERT_EQ(guard.Scan(kHeader + "<message><body>", &passed, &skipped), Verdict::kPass);
  const std::string block(64 * 1024, 'x');
  // 40 blocks of 64 KiB make 2.5 MiB, well over the limit for one stanza.
  for (int i = 0; i < 40; ++i) ASSERT_EQ(guard.Scan(block, &passed, &skipped), Verdict::kPass);
  // A deep one cut mid-tag, left open by a server that goes away.
  const std::string cut = "<message>" + Repeat("<a>", 70) + "<a x='1";
  // This adds over seventy levels to a stanza that is already being skipped, and stops within a
  // quoted value. It must not add a second skip.
  ASSERT_EQ(guard.Scan(cut, &passed, &skipped), Verdict::kPass);
  EXPECT_EQ(passed, kHeader);
  EXPECT_EQ(skipped, std::vector<Skip>{Skip::kTooLarge});

  // Reset has to forget the open stanza, its depth and the open quote together; had any of them
  // stayed, the header of the next connection would be swallowed as more of the old stanza.
  guard.Reset();
  // Scan adds to both outputs and does not empty them, so they are cleared by hand before the next
  // check.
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
  // What came before the end tag still passes, but the end tag itself does not.
  EXPECT_EQ(passed, kHeader + "<presence/>");
  passed.clear();
  EXPECT_EQ(guard.Scan("<presence/>", &passed, &skipped), Verdict::kStreamClosed);
  EXPECT_EQ(passed, "");
  // Only Reset lifts the refusal, and the guard then expects a stream header again.
  guard.Reset();
  EXPECT_EQ(guard.Scan(kHeader + "<presence/>", &passed, &skipped), Verdict::kPass);
  EXPECT_EQ(passed, kHeader + "<presence/>");
}

// Before STARTTLS the stream in clear ends with <proceed/>: what follows it
// in the same read was written by someone on the path, wherever the read is cut.
TEST(StanzaGuardTest, TheStreamInClearEndsWithTheFirstProceed) {
  // The element carries a prefix, so a search for the literal text "<proceed" would miss it.
  const std::string proceed = "<tls:proceed xmlns:tls='urn:ietf:params:xml:ns:xmpp-tls'/>";
  const std::string before = kHeader + "<stream:features><starttls/></stream:features>" +
                             Ordinary("<b>before</b>") + proceed;
  // The second <proceed/> lies in the dropped part and must not change where the clear stream
  // ends.
  const std::string stream = before + Ordinary("planted") + "<proceed/>" + Ordinary("more");
  for (size_t cut = 1; cut < stream.size(); ++cut) {
    SCOPED_TRACE(cut);
    StanzaGuard guard;
    // Asked for before the first scan. Without this call, as in the restart cases above,
    // <proceed/> passes like any other element and scanning goes on after it.
    guard.EndClearAtProceed();
    std::string first;
    std::string second;
    std::vector<Skip> skipped;
    ASSERT_EQ(guard.Scan(std::string_view(stream).substr(0, cut), &first, &skipped),
              Verdict::kPass);
    // A cut before the end of <proceed/> leaves the second scan to complete it and to drop all
    // that follows. Otherwise the first scan has seen it whole and drops just the bytes of its own
    // read, which is zero when the cut falls right behind it.
    if (cut < before.size()) {
      ASSERT_EQ(guard.Scan(std::string_view(stream).substr(cut), &second, &skipped),
                Verdict::kPass);
      EXPECT_EQ(first + second, before);
      EXPECT_EQ(guard.dropped_after_proceed(), stream.size() - before.size());
    } else {
      // A later read is the handshake's, no longer the stream in clear.
      EXPECT_EQ(first, before);
      EXPECT_EQ(guard.dropped_after_proceed(), cut - before.size());
    }
  }
}

// Encodes one code point as UTF-8: the first byte tells the length and holds the top bits, each
// further byte holds six more. Nothing checks for surrogates or codes past U+10FFFF, so callers
// must not pass those.
std::string Utf8(uint32_t code) {
  std::string bytes;
  if (code < 0x80) {
    bytes += static_cast<char>(code);
  } else if (code < 0x800) {
    bytes += static_cast<char>(0xC0 | (code >> 6));
    bytes += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    bytes += static_cast<char>(0xE0 | (code >> 12));
    bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    // U+1F600 becomes F0 9F 98 80: the shifted parts are 0, 1F, 18 and 0.
    bytes += static_cast<char>(0xF0 | (code >> 18));
    bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (code & 0x3F));
  }
  return bytes;
}

// The stanzas and texts between them that gloox hands on whole.
class TagCollector : public gloox::TagHandler {
 public:
  void handleTag(gloox::Tag* tag) override {
    // The parser keeps ownership of the tag it hands over and deletes it afterwards, so a clone is
    // kept. Other tags are left out, which lets the index of a message match the order in which
    // the stanzas were sent.
    if (tag->name() == "message") messages.emplace_back(tag->clone());
  }
  std::vector<std::unique_ptr<gloox::Tag>> messages;
};

TEST(StanzaGuardTest, ReferencesTheParserCannotReadReachItReadableWhereverTheBytesAreCut) {
  const std::string smile = Utf8(0x1F600);
  const std::string first = Ordinary("first");
  // References above U+FFFF turn into bytes. Lower ones longer than ten bytes get a shorter form:
  // &#x00000041; has twelve and becomes &#x41;, while &#x00041; has nine and stays. &#00000000060;
  // becomes &#x3C; and not a bare "<", which would open a tag.
  const struct {
    const char* name;
    std::string stream;
    std::string passed;
  } cases[] = {
      {"in text, decimal and hexadecimal",
       "<message><body>&#x10000;&#128512;&#x1F600;&#x1f600;&#X1F600;&#x0001F600;&#x10FFFF;</body>"
       "</message>",
       "<message><body>" + Utf8(0x10000) + smile + smile + smile + smile + smile + Utf8(0x10FFFF) +
           "</body></message>"},
      {"in attribute values", "<message a='&#x1F600;' b=\"x&#128512;y\"><body/></message>",
       "<message a='" + smile + "' b=\"x" + smile + "y\"><body/></message>"},
      {"between stanzas", first + "\n&#x1F600;\n" + first, first + "\n" + smile + "\n" + first},
      {"left to the parser below U+10000, past Unicode and when not references",
       "<message a='&#xFFFF;' "
       "b='&#x1F600'><body>&#65;&#xD800;&#xDFFF;&#x110000;&#99999999999999999999;&#x;&#;"
       "&#1F600;&#x1F600 &amp;#x1F600;&#x1F6G0;&#x1F600</body></message>",
       "<message a='&#xFFFF;' "
       "b='&#x1F600'><body>&#65;&#xD800;&#xDFFF;&#x110000;&#99999999999999999999;&#x;&#;"
       "&#1F600;&#x1F600 &amp;#x1F600;&#x1F6G0;&#x1F600</body></message>"},
      {"after a stray ampersand", "<message><body>&&#x1F600;&#&#x1F600;</body></message>",
       "<message><body>&" + smile + "&#" + smile + "</body></message>"},
      {"below U+10000 when longer than ten bytes, shortened",
       "<message a='&#x00000041;'><body>&#00000000060;&#x000FFFD;&#0000000065;&#x000D800;"
       "&#x00041;</body></message>",
       "<message a='&#x41;'><body>&#x3C;&#xFFFD;&#x41;&#x000D800;&#x00041;</body></message>"},
      {"in comments and CDATA sections, which are no references",
       "<message><body><![CDATA[&#x1F600;]]></body><!-- &#x1F600; --></message>",
       "<message><body><![CDATA[&#x1F600;]]></body><!-- &#x1F600; --></message>"},
      {"after a skipped stanza",
       "<message a='&#x1F600;'>" + Nested(65, "&#x1F600;") + "</message>" + Ordinary("&#x1F600;"),
       Ordinary(smile)},
  };
  for (const auto& c : cases) {
    const std::string stream = kHeader + c.stream;
    // Small pieces split one reference across several scans, so the guard has to hold an
    // unfinished one back until it knows what it is.
    for (size_t piece = 1; piece <= 16; ++piece) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      const Outcome outcome = Feed(stream, Pieces(stream.size(), piece));
      ASSERT_EQ(outcome.verdict, Verdict::kPass);
      ASSERT_EQ(outcome.passed, kHeader + c.passed);
    }
    for (size_t cut = 1; cut < stream.size(); ++cut) {
      SCOPED_TRACE(std::string(c.name) + ", cut at " + std::to_string(cut));
      ASSERT_EQ(Feed(stream, {cut}).passed, kHeader + c.passed);
    }
  }
}

// One piece of generated text: as sent, as the guard hands it on, and as the
// parser reads it (none where the parser may refuse it).
struct Piece {
  // The three texts are joined with those of other pieces, so no piece may change how its
  // neighbour is read.
  std::string wire;
  std::string passed;
  std::optional<std::string> read;
};

class ReferenceGenerator {
 public:
  // A fixed seed makes a failing round repeatable. All draws come from one engine, so an added or
  // moved draw changes every stream after it.
  explicit ReferenceGenerator(uint32_t seed) : random_(seed) {}

  Piece Next() {
    // Two of the six outcomes lead to Astral, which makes references above U+FFFF the most
    // frequent kind.
    switch (Below(6)) {
      case 0:
        return Plain();
      case 1:
      case 2:
        return Astral();
      case 3:
        return Basic();
      case 4:
        return Refused();
      default:
        return Broken();
    }
  }

  std::vector<size_t> Cuts(size_t size) {
    std::set<size_t> cuts;
    // Offsets run from 1 to size - 1, so no piece is empty, and the set sorts them and drops
    // duplicates, as Feed needs them ascending. The check on `size` keeps Below from being called
    // with zero.
    for (uint32_t n = Below(24); n > 0 && size > 1; --n) cuts.insert(1 + Below(size - 1));
    return {cuts.begin(), cuts.end()};
  }

 private:
  // Gives 0 to bound - 1. The bound must be at least 1: zero would wrap around to the largest
  // 32-bit number.
  uint32_t Below(size_t bound) {
    return std::uniform_int_distribution<uint32_t>(0, static_cast<uint32_t>(bound) - 1)(random_);
  }

  // "&#...;" for `code`: decimal, or hexadecimal with either x and either
  // case of digits, with up to three leading zeros.
  std::string Reference(uint64_t code) {
    std::string digits;
    const bool hex = Below(3) > 0;
    const bool upper = Below(2) == 0;
    const uint64_t base = hex ? 16 : 10;
    // Digits come out lowest first and each goes in front: 0x1F600 gives 0, 0, 6, F, 1 and so
    // "1F600". The loop tests at its end so that a code of zero still gets one digit.
    do {
      digits.insert(digits.begin(), (upper ? "0123456789ABCDEF" : "0123456789abcdef")[code % base]);
      code /= base;
    } while (code > 0);
    digits.insert(0, Below(4), '0');
    return std::string("&#") + (hex ? (Below(2) == 0 ? "x" : "X") : "") + digits + ";";
  }

  Piece Plain() {
    // The entries match those of kRead by index. The guard leaves named entities alone and the
    // parser resolves them; "#x1F600;" has no ampersand and is plain text to both.
    static const char* const kTexts[] = {"hi", " ", "x&lt;y", "\xC3\xA9", "&amp;", "#x1F600;"};
    static const char* const kRead[] = {"hi", " ", "x<y", "\xC3\xA9", "&", "#x1F600;"};
    const uint32_t which = Below(std::size(kTexts));
    return {kTexts[which], kTexts[which], kRead[which]};
  }

  Piece Astral() {
    static const uint32_t kEdges[] = {0x10000, 0x10001, 0x1F600, 0x10FFFE, 0x10FFFF};
    // A third of the draws take an edge of the range; the others are spread over all 0x100000
    // codes from U+10000 to U+10FFFF.
    const uint32_t code =
        Below(3) == 0 ? kEdges[Below(std::size(kEdges))] : 0x10000 + Below(0x10FFFF - 0x10000 + 1);
    return {Reference(code), Utf8(code), Utf8(code)};
  }

  // Below U+10000 the parser reads references itself, up to ten bytes long;
  // a longer one is shortened, and stays a reference.
  Piece Basic() {
    // Includes "&" and "<", which must still be references after shortening, and the neighbours of
    // the surrogate range.
    static const uint32_t kEdges[] = {0x9, 0x20, 0x26, 0x3C, 0xE9, 0xD7FF, 0xE000, 0xFFFD};
    uint32_t code = kEdges[Below(std::size(kEdges))];
    if (Below(2) == 0) {
      code = 0x20 + Below(0xFFFD - 0x20 + 1);
      // Moves a surrogate to a valid character below the range: 0xD800 becomes 0xD000 and 0xDFFF
      // becomes 0xD7FF.
      if (code >= 0xD800 && code <= 0xDFFF) code -= 0x800;
    }
    // Kept in a variable because Reference draws its form at random: a second call could spell the
    // same code differently.
    const std::string wire = Reference(code);
    char shortest[16];
    std::snprintf(shortest, sizeof shortest, "&#x%X;", code);
    // U+FFFD in decimal with three leading zeros, &#00065533;, has eleven bytes and is expected as
    // &#xFFFD;. With two zeros it has ten and stays as sent.
    return {wire, wire.size() <= 10 ? wire : shortest, Utf8(code)};
  }

  // Not characters XML allows: surrogates, U+FFFE and U+FFFF, past U+10FFFF.
  Piece Refused() {
    // The last code does not fit into 32 bits; cut down to them it would be zero, so it shows
    // whether a large value is taken for a small one.
    static const uint64_t kCodes[] = {0xD800, 0xDBFF,   0xDC00,     0xDFFF,     0xFFFE,
                                      0xFFFF, 0x110000, 0x7FFFFFFF, 0xFFFFFFFF, 0x1000000000};
    const std::string wire = Reference(kCodes[Below(std::size(kCodes))]);
    return {wire, wire, std::nullopt};
  }

  // Each ends in a byte that no reference holds, so the next piece starts afresh.
  Piece Broken() {
    static const char* const kBroken[] = {"&#x;",  "&#;", "&#x1F600 ", "&#128512 ",
                                          "&#xG;", "& ",  "&# ",       "&#x "};
    const std::string wire = kBroken[Below(std::size(kBroken))];
    return {wire, wire, std::nullopt};
  }

  std::mt19937 random_;
};

// For every stream of stanzas whose body and attribute hold references of
// every kind, cut anywhere: the references above U+FFFF reach the parser as
// their UTF-8 bytes, long ones below as their shortest form, all else as it
// came, and the parser then reads each stanza whole with the characters sent.
TEST(StanzaGuardTest, OnlyReferencesTheParserCannotReadAreRewritten) {
  ReferenceGenerator generate(20261216);
  for (int round = 0; round < 3000; ++round) {
    std::string wire = kHeader;
    std::string passed = kHeader;
    std::vector<std::pair<std::string, std::string>> read;
    // One piece the parser may refuse spoils the whole stream for it, so this covers all eighteen
    // pieces of the three stanzas. The guard's own output is checked either way.
    bool readable = true;
    for (uint32_t stanza = 0; stanza < 3; ++stanza) {
      Piece attribute;
      Piece body;
      for (int n = 0; n < 3; ++n) {
        for (Piece* into : {&attribute, &body}) {
          const Piece piece = generate.Next();
          into->wire += piece.wire;
          into->passed += piece.passed;
          readable = readable && piece.read.has_value();
          // Joins the readable texts; value_or starts from an empty text at the first one.
          if (piece.read) into->read = into->read.value_or("") + *piece.read;
        }
      }
      const auto message = [](const std::string& value, const std::string& text) {
        return "<message note='" + value + "'><body>" + text + "</body></message>";
      };
      wire += message(attribute.wire, body.wire);
      passed += message(attribute.passed, body.passed);
      read.emplace_back(attribute.read.value_or(""), body.read.value_or(""));
    }
    SCOPED_TRACE("round " + std::to_string(round) + ": " + wire);
    const Outcome outcome = Feed(wire, generate.Cuts(wire.size()));
    ASSERT_EQ(outcome.verdict, Verdict::kPass);
    ASSERT_EQ(outcome.passed, passed);
    if (!readable) continue;
    TagCollector tags;
    gloox::Parser parser(&tags);
    // The parser's feed takes a string it may change, so it gets a copy. It returns -1 when it has
    // read everything, otherwise the position of the error.
    std::string fed = outcome.passed;
    ASSERT_EQ(parser.feed(fed), -1);
    // Must stop the test on a mismatch, since the loop below uses the same index for both lists.
    ASSERT_EQ(tags.messages.size(), read.size());
    for (size_t i = 0; i < read.size(); ++i) {
      EXPECT_EQ(tags.messages[i]->findAttribute("note"), read[i].first);
      const gloox::Tag* const body = tags.messages[i]->findChild("body");
      ASSERT_NE(body, nullptr);
      EXPECT_EQ(body->cdata(), read[i].second);
    }
  }
}

}  // namespace
}  // namespace brixo
