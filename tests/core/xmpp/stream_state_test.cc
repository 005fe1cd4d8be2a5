#include "core/xmpp/stream_state.h"

#include <gloox/parser.h>
#include <gloox/tag.h>
#include <gloox/taghandler.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace brixo {
namespace {

using Phase = StreamState::Phase;
using StreamVerdict = StreamState::Verdict;

constexpr char kStreamsNs[] = "urn:ietf:params:xml:ns:xmpp-streams";

// Every top-level element of `xml` as the engine's parser hands it over,
// after the stream's header.
class Elements : public gloox::TagHandler {
 public:
  explicit Elements(const std::string& xml) {
    gloox::Parser parser(this);
    std::string stream =
        "<stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams' "
        "version='1.0'>" +
        xml;
    EXPECT_EQ(parser.feed(stream), -1) << xml;
  }
  void handleTag(gloox::Tag* tag) override { tags.emplace_back(tag->clone()); }
  std::vector<std::unique_ptr<gloox::Tag>> tags;
};

// The stream brought to `phase` the way the engine brings it there.
StreamState At(Phase phase) {
  StreamState state;
  if (phase != Phase::kBeforeTls) state.TlsVerified();
  if (phase == Phase::kSignedIn || phase == Phase::kBound) state.SignedIn();
  if (phase == Phase::kBound) state.Bound();
  EXPECT_EQ(state.phase(), phase);
  return state;
}

std::string StreamError(const std::string& condition) {
  return "<stream:error><" + condition + " xmlns='" + kStreamsNs + "'/></stream:error>";
}

constexpr Phase kPhases[] = {Phase::kBeforeTls, Phase::kTlsBeforeSignIn, Phase::kSignedIn,
                             Phase::kBound};

// Each top-level element in each phase: before TLS only the header, the
// features and STARTTLS's answer are read, and any stream error ends the
// connection unread; SASL's answers only inside TLS before sign-in; iq
// answers from sign-in on (the bind's); stanzas only once bound, where they
// reach the client; a "conflict" means another sign-in only once bound.
TEST(StreamStateTest, EachElementInEachPhaseIsReadDroppedOrActedOnByTheOneRule) {
  constexpr StreamVerdict D = StreamVerdict::kDrop;
  constexpr StreamVerdict R = StreamVerdict::kRead;
  constexpr StreamVerdict T = StreamVerdict::kRoute;
  constexpr StreamVerdict E = StreamVerdict::kEndConnection;
  constexpr StreamVerdict X = StreamVerdict::kReplaced;
  const struct {
    std::string xml;
    StreamVerdict verdicts[4];
  } cases[] = {
      {"<stream:features><starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/></stream:features>",
       {R, R, R, D}},
      {"<proceed xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>", {R, D, D, D}},
      {"<failure xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>", {R, D, D, D}},
      {"<challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>cj1hYmM=</challenge>", {D, R, D, D}},
      {"<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>", {D, R, D, D}},
      {"<failure xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><not-authorized/></failure>",
       {D, R, D, D}},
      {"<message from='u2@brixo.test/desk' type='chat'><body>hi</body></message>", {D, D, D, T}},
      {"<presence from='u2@brixo.test/desk'/>", {D, D, D, T}},
      {"<iq type='get' id='q'><ping xmlns='urn:xmpp:ping'/></iq>", {D, D, D, T}},
      {"<iq type='set' id='q'><query xmlns='jabber:iq:roster'/></iq>", {D, D, D, T}},
      {"<iq type='result' id='bind'/>", {D, D, R, T}},
      {"<iq type='error' id='bind'/>", {D, D, R, T}},
      {"<unknown xmlns='urn:example'/>", {D, D, D, R}},
      {StreamError("conflict"), {E, R, R, X}},
      // A conflict of another namespace is no conflict.
      {"<stream:error><conflict xmlns='urn:example'/></stream:error>", {E, R, R, R}},
  };
  for (const auto& c : cases) {
    const Elements elements(c.xml);
    ASSERT_EQ(elements.tags.size(), 2u) << c.xml;
    for (size_t p = 0; p < 4; ++p) {
      SCOPED_TRACE(c.xml + " in phase " + std::to_string(p));
      const StreamState state = At(kPhases[p]);
      EXPECT_EQ(state.Judge(*elements.tags[0]), StreamVerdict::kRead) << "the header";
      EXPECT_EQ(state.Judge(*elements.tags[1]), c.verdicts[p]);
    }
  }
}

// Every condition of the standard's list, and one of anyone's choosing.
TEST(StreamStateTest, EveryStreamErrorEndsAConnectionInClearAndOnlyAConflictReplacesABoundOne) {
  const char* const conditions[] = {"bad-format",
                                    "bad-namespace-prefix",
                                    "conflict",
                                    "connection-timeout",
                                    "host-gone",
                                    "host-unknown",
                                    "improper-addressing",
                                    "internal-server-error",
                                    "invalid-from",
                                    "invalid-namespace",
                                    "invalid-xml",
                                    "not-authorized",
                                    "not-well-formed",
                                    "policy-violation",
                                    "remote-connection-failed",
                                    "reset",
                                    "resource-constraint",
                                    "restricted-xml",
                                    "see-other-host",
                                    "system-shutdown",
                                    "undefined-condition",
                                    "unsupported-encoding",
                                    "unsupported-feature",
                                    "unsupported-stanza-type",
                                    "unsupported-version",
                                    "made-up-condition"};
  for (const std::string condition : conditions) {
    SCOPED_TRACE(condition);
    const Elements elements(StreamError(condition));
    ASSERT_EQ(elements.tags.size(), 2u);
    const gloox::Tag& error = *elements.tags[1];
    const bool conflict = condition == "conflict";
    EXPECT_EQ(At(Phase::kBeforeTls).Judge(error), StreamVerdict::kEndConnection);
    EXPECT_EQ(At(Phase::kTlsBeforeSignIn).Judge(error), StreamVerdict::kRead);
    EXPECT_EQ(At(Phase::kSignedIn).Judge(error), StreamVerdict::kRead);
    EXPECT_EQ(At(Phase::kBound).Judge(error),
              conflict ? StreamVerdict::kReplaced : StreamVerdict::kRead);
  }
}

// A new connection starts from the beginning whatever the last one reached,
// and no phase is skipped: signed in without TLS, or bound without sign-in,
// stays where it was.
TEST(StreamStateTest, PhasesAreReachedOnlyInOrderAndAResetStartsOver) {
  StreamState state = At(Phase::kBound);
  state.Reset();
  EXPECT_EQ(state.phase(), Phase::kBeforeTls);
  state.SignedIn();
  state.Bound();
  EXPECT_EQ(state.phase(), Phase::kBeforeTls);
  state.TlsVerified();
  state.Bound();
  EXPECT_EQ(state.phase(), Phase::kTlsBeforeSignIn);
}

}  // namespace
}  // namespace brixo
