/*
 * Checks the small XMPP stanzas: presence and pong are read from XML, and ping is written to it.
 * The readers return whether the stanza was understood, and tables pair each input with that
 * answer and the values expected from it. Malformed XML and stanzas of another kind must give
 * false.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/xmpp/ping.h"
#include "core/xmpp/pong.h"
#include "core/xmpp/presence.h"

namespace brixo {
namespace {

TEST(PresenceTest, ReadsStatusInItsOrder) {
  struct Case {
    std::string xml;
    bool read;
    User::Status status;
  };
  // An unavailable type means offline whatever the priority. Priority 5 reads as online even with
  // a show of away, while with priority 0 the show value decides. A 5 with a space before it does
  // not count, and neither chat nor a lone priority of 0 gives a status.
  const std::vector<Case> cases = {
      {R"(<presence from="u1@brixo.test/d1" type="unavailable"><priority>5</priority></presence>)",
       true, User::kStatusOffline},
      {R"(<presence from="u1@brixo.test/d1"><priority>5</priority><show>away</show></presence>)",
       true, User::kStatusOnline},
      {R"(<presence from="u1@brixo.test/d1" type="probe"><show>busy</show></presence>)", true,
       User::kStatusBusy},
      {R"(<presence from="u1@brixo.test/d1"><show>away</show><priority>0</priority></presence>)",
       true, User::kStatusAway},
      {R"(<presence from="u1@brixo.test/d1"><priority>0</priority></presence>)", false, {}},
      {R"(<presence from="u1@brixo.test/d1"><priority> 5</priority><show>chat</show></presence>)",
       false,
       {}},
      {R"(<message from="u1@brixo.test" type="unavailable"/>)", false, {}},
      {R"(<presence type="unavailable")", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    Presence presence;
    EXPECT_EQ(presence.InitWithXmlOrDie(c.xml), c.read);
    // The status is compared only for stanzas that were read.
    if (c.read) {
      EXPECT_EQ(presence.status(), c.status);
    }
  }
}

TEST(PresenceTest, UserIdsAreTheFirstNonEmptyPieceBeforeTheAt) {
  Presence presence;
  ASSERT_TRUE(presence.InitWithXmlOrDie(
      R"(<presence from="@@u1@@brixo.test/d1" to="me@brixo.test"><priority>5</priority></presence>)"));
  // Cutting at each at sign gives two empty pieces before u1, and these are passed over.
  EXPECT_EQ(presence.uid(), "u1");
  EXPECT_EQ(presence.to_uid(), "me");

  // The same object is read into again, so u1 and me must be cleared when the addresses are
  // absent.
  ASSERT_TRUE(presence.InitWithXmlOrDie(R"(<presence type="unavailable"/>)"));
  EXPECT_EQ(presence.uid(), "");
  EXPECT_EQ(presence.to_uid(), "");
}

TEST(PingTest, WritesTheKeepAliveAndAddressedForms) {
  // An empty recipient leaves out the to attribute altogether.
  EXPECT_EQ(Ping("u1@brixo.test/d1", "", "ping_to_server_1700000000").ToXmppXml(),
            "<iq from=\"u1@brixo.test/d1\" id=\"ping_to_server_1700000000\" type=\"get\">\n"
            "    <ping xmlns=\"urn:xmpp:ping\"/>\n"
            "</iq>\n");
  // The ampersand in the id must come out escaped, or the stanza would not be well-formed XML.
  EXPECT_EQ(Ping("u1@brixo.test/d1", "brixo.test", "p&1").ToXmppXml(),
            "<iq from=\"u1@brixo.test/d1\" to=\"brixo.test\" id=\"p&amp;1\" type=\"get\">\n"
            "    <ping xmlns=\"urn:xmpp:ping\"/>\n"
            "</iq>\n");
}

TEST(PongTest, OnlyResultAndErrorAnswer) {
  struct Case {
    std::string xml;
    bool read;
    Pong::Type type;
    std::string id;
  };
  // A result without an id is still an answer, with an empty id; a set, a missing type or another
  // element is not.
  const std::vector<Case> cases = {
      {R"(<iq type="result" id="ping_to_server_1" from="brixo.test"/>)", true, Pong::kResult,
       "ping_to_server_1"},
      {R"(<iq type="error" id="p2"><error type="cancel"/></iq>)", true, Pong::kError, "p2"},
      {R"(<iq type="result"/>)", true, Pong::kResult, ""},
      {R"(<iq type="set" id="p3"/>)", false, {}, ""},
      {R"(<iq id="p4"/>)", false, {}, ""},
      {R"(<presence type="result" id="p5"/>)", false, {}, ""},
      {"not xml", false, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    Pong pong;
    EXPECT_EQ(pong.InitWithXmppXmlOrDie(c.xml), c.read);
    if (!c.read) continue;
    EXPECT_EQ(pong.type(), c.type);
    EXPECT_EQ(pong.id(), c.id);
  }
}

}  // namespace
}  // namespace brixo
