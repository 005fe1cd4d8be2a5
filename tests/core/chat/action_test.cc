/*
 * Checks how an Action is filled from feed JSON: plain texts, comma-separated lists that are
 * split, and a nested Service that arrives as a text of its own. InitWithJson returns nothing, so
 * its outcome shows only in the getters and the log. Reading twice into one Action shows which
 * parts are replaced and which outlive a read.
 */
#include "core/chat/action.h"

#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/log_capture.h"

namespace brixo {
namespace {

using Texts = std::vector<std::string>;

TEST(ActionTest, ReadsARecordedGroupCallJoin) {
  Action action;
  action.InitWithJson(test::ReadFixture("feed_group_call_joined.json"));
  EXPECT_EQ(action.type(), 51);
  EXPECT_EQ(action.channel_id(), "57318c4e2b7f4a0012c3d9e1");
  EXPECT_EQ(action.session_id(), "c7d8e9f0a1b2c3d4e5f6a7b8c9d0e1f2") << "call_id beats group_id";
  EXPECT_EQ(action.member_uids(), (Texts{"u1", "u2", "u3"}));
  // The raw text stays available next to the split list: its four pieces, one of them empty,
  // became three uids.
  EXPECT_EQ(action.joined_uid(), "u1,u2,,u3");
  EXPECT_EQ(action.member_phone_numbers(), Texts{"13800000001"});
  EXPECT_EQ(action.joined_phone_number(), ",13800000001,");
  EXPECT_EQ(action.username(), "mira");
  EXPECT_EQ(action.team_name(), "mira") << "one key for both names";
  ASSERT_NE(action.service(), nullptr);
  EXPECT_EQ(action.service()->id(), "s1");
  EXPECT_EQ(action.service()->display_name(), "Build bot");
  EXPECT_EQ(action.service()->type(), 3);
}

TEST(ActionTest, SplittingKeepsBlanksAndDropsEmptyPieces) {
  // Only commas separate, so the blank before u2 stays part of the uid. An array is not split or
  // copied; it gives an empty list, as a missing key does.
  const std::pair<const char*, Texts> cases[] = {{R"({"member": "u1, u2"})", {"u1", " u2"}},
                                                 {R"({"member": ",,"})", {}},
                                                 {R"({"member": "u1"})", {"u1"}},
                                                 {R"({"member": ["u1"]})", {}},
                                                 {R"({"group_id": "g1"})", {}}};
  for (const auto& [text, members] : cases) {
    Action action;
    action.InitWithJson(text);
    EXPECT_EQ(action.member_uids(), members) << text;
  }
  Action action;
  // Without a call_id, the group_id becomes the session id.
  action.InitWithJson(R"({"group_id": "g1"})");
  EXPECT_EQ(action.session_id(), "g1");
}

TEST(ActionTest, SecondReadReplacesTextsAndListsButNotAnUnnamedService) {
  Action action;
  action.InitWithJson(test::ReadFixture("feed_group_call_joined.json"));
  // Kept as a bare pointer to compare addresses later: the same Service object must still be held,
  // not an equal copy.
  const Service* held = action.service();

  action.InitWithJson(R"({"type": 5, "service": {"service_id": "s9"}, "member": "u7"})");
  EXPECT_EQ(action.type(), 5);
  EXPECT_EQ(action.channel_id(), "");
  EXPECT_EQ(action.username(), "");
  EXPECT_EQ(action.session_id(), "");
  EXPECT_EQ(action.member_uids(), Texts{"u7"});
  EXPECT_TRUE(action.member_phone_numbers().empty());
  EXPECT_EQ(action.service(), held) << "a nested object names no service";
  EXPECT_EQ(action.service()->id(), "s1");
}

TEST(ActionTest, BrokenTextsEmptyTheActionAndKeepTheService) {
  Action action;
  action.InitWithJson(test::ReadFixture("feed_group_call_joined.json"));
  {
    // The capture ends with this block, so it covers just the one failing read.
    const test::LogCapture log;
    action.InitWithJson("feed: not json");
    EXPECT_TRUE(log.OneErrorStartingWith("UserAction initWithJson died with error "));
  }
  EXPECT_EQ(action.type(), 0);
  EXPECT_EQ(action.uid(), "");
  EXPECT_TRUE(action.member_uids().empty());
  ASSERT_NE(action.service(), nullptr);
  EXPECT_EQ(action.service()->id(), "s1");

  testing::internal::CaptureStdout();
  // Here the outer text is valid and "service" is a string, but its content does not parse. That
  // replaces the Service, whereas the broken outer text above left s1 in place.
  action.InitWithJson(R"({"service": "{broken"})");
  testing::internal::GetCapturedStdout();
  ASSERT_NE(action.service(), nullptr);
  EXPECT_EQ(action.service()->id(), "") << "an unreadable service text leaves an empty one";
}

}  // namespace
}  // namespace brixo
