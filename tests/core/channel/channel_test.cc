/*
 * Checks what a Channel takes from JSON, what it writes back as JSON, and how it is cloned and
 * compared. A test builds a Channel, feeds it a fixture or an inline text through
 * InitWithJsonOrDie, and looks at the getters. Several tests fill fields beforehand, so that a
 * value the read resets can be told from one it leaves alone.
 */
#include "core/channel/channel.h"

#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/log_capture.h"

namespace brixo {
namespace {

TEST(ChannelTest, ReadsARecordedGroup) {
  Channel channel;
  ASSERT_TRUE(channel.InitWithJsonOrDie(test::ReadFixture("channel_group.json")));
  EXPECT_EQ(channel.id(), "57318c4e2b7f4a0012c3d9e1");
  EXPECT_EQ(channel.name(), "release-crew");
  EXPECT_EQ(channel.created_at(), 1462953600);
  EXPECT_EQ(channel.creator(), "5f1c0a7e9b2d4c3e8a6f1b2c3d4e5f60");
  EXPECT_EQ(channel.topic().value, "Ship it on Thursdays");
  EXPECT_EQ(channel.type(), Channel::kPrivateGroup);
  EXPECT_TRUE(channel.joined());
  EXPECT_FALSE(channel.disabled());
  EXPECT_FALSE(channel.starred()) << "a JSON true is no flag";
  ASSERT_EQ(channel.members().size(), 2u);
  EXPECT_EQ(channel.members()[1].uid, "9a8b7c6d5e4f30211203f4e5d6c7b8a9");
  EXPECT_EQ(channel.members()[1].nickname, "Jonas Berg");
  EXPECT_TRUE(channel.members()[1].active);
}

TEST(ChannelTest, OnlyVisibilityTwoMakesAGroup) {
  // The number decides, not its spelling: 2.0 counts as 2, while the string "2" does not. A
  // missing visibility gives a public channel.
  const std::pair<const char*, Channel::Type> cases[] = {
      {R"({"visibility": 2})", Channel::kPrivateGroup},
      {R"({"visibility": 2.0})", Channel::kPrivateGroup},
      {R"({"visibility": 1})", Channel::kPublicChannel},
      {R"({"visibility": 3})", Channel::kPublicChannel},
      {R"({"visibility": "2"})", Channel::kPublicChannel},
      {R"({})", Channel::kPublicChannel}};
  for (const auto& [text, type] : cases) {
    // Starting as a private group makes the public cases meaningful: the read has to overwrite the
    // type, even for an empty object.
    Channel channel("c1", "n", 0, "", Channel::kPrivateGroup, false, false, false);
    ASSERT_TRUE(channel.InitWithJsonOrDie(text)) << text;
    EXPECT_EQ(channel.type(), type) << text;
  }
}

TEST(ChannelTest, SecondReadHoldsOnlyItsOwnMembersAndKeepsThePurpose) {
  Channel channel;
  channel.set_purpose(TString{"why", "u1", 5});
  channel.set_topic(TString{"old", "u1", 7});
  ASSERT_TRUE(channel.InitWithJsonOrDie(test::ReadFixture("channel_group.json")));
  // This text has no purpose and gives the topic only a value through "desc", so the topic keeps
  // the creator and time set by hand above.
  ASSERT_TRUE(channel.InitWithJsonOrDie(
      R"({"_id": "c2", "members": [{"uid": "u7"}], "created_by": "u1", "desc": "new"})"));
  ASSERT_EQ(channel.members().size(), 1u);
  EXPECT_EQ(channel.members()[0].uid, "u7");
  EXPECT_EQ(channel.members()[0].nickname, "");
  // The first read set a creator, so the empty string shows that the second read cleared it.
  EXPECT_EQ(channel.creator(), "") << "a plain-text creator is not read";
  EXPECT_EQ(channel.purpose().value, "why");
  EXPECT_EQ(channel.topic().value, "new");
  EXPECT_EQ(channel.topic().creator, "u1");
  EXPECT_EQ(channel.topic().time, 7);
}

TEST(ChannelTest, GeneralChannelIsKnownByItsExactName) {
  const std::pair<const char*, bool> cases[] = {{"团队公告", true},
                                                {"企业公告", true},
                                                {"企业公告 ", false},
                                                {" 团队公告", false},
                                                {"general", false}};
  for (const auto& [name, general] : cases) {
    EXPECT_EQ(Channel("c1", name, 0, "", Channel::kPublicChannel, true, false, false).IsGeneral(),
              general)
        << name;
  }
}

TEST(ChannelTest, WrittenFormCarriesTextsAndCloneCarriesEverything) {
  Channel channel("c1", "crew", 1462953600, "u1", Channel::kPrivateGroup, true, false, true);
  channel.set_topic(TString{"topic", "u2", 9});
  channel.set_members({Member{"u1", true, "Mira"}});
  // The whole text is compared, so key order and spacing count as well. Numbers and flags are
  // written as quoted strings, and the creator is nested under "uid". Members and the topic's
  // creator and time are set but do not appear.
  EXPECT_EQ(channel.ToJson(),
            R"({"_id": "c1", "created_at": "1462953600", "created_by": {"uid": "u1"}, )"
            R"("desc": "topic", "disabled": "0", "joined": "1", "name": "crew", )"
            R"("starred": "1", "visibility": "2"})");

  const auto clone = channel.Clone();
  EXPECT_TRUE(clone->Equals(channel));
  EXPECT_EQ(clone->members().size(), 1u);
  EXPECT_EQ(clone->topic().creator, "u2");
  EXPECT_TRUE(clone->starred());
  // The id is the same here, so an equal id alone does not make two channels equal.
  EXPECT_FALSE(
      channel.Equals(Channel("c1", "other", 0, "", Channel::kPublicChannel, false, false, false)));
}

TEST(ChannelTest, BrokenTextKeepsTheChannel) {
  Channel channel("c1", "crew", 1, "u1", Channel::kPrivateGroup, true, false, true);
  const test::LogCapture log;
  // Only the closing brace is missing. The id "c2" before it must not reach the channel.
  EXPECT_FALSE(channel.InitWithJsonOrDie(R"({"_id": "c2")"));
  EXPECT_TRUE(log.OneErrorStartingWith("Channel InitWithJson died with error "));
  EXPECT_EQ(channel.id(), "c1");
  EXPECT_EQ(channel.type(), Channel::kPrivateGroup);
}

}  // namespace
}  // namespace brixo
