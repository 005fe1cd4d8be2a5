/*
 * Checks how User, Team and Token are filled from JSON, written back, cloned and compared. The
 * table test loads each text into a User full of stale values, so a field that the text lacks must
 * be reset and not kept. Broken text must do the opposite and leave the object as it was. ToJson
 * is compared as exact text, so key order and spacing count as well as the values.
 */
#include "core/user/user.h"

#include <gtest/gtest.h>

#include "core/chat/message_kinds.h"
#include "core/user/team.h"
#include "core/user/token.h"
#include "core/utils/commons.h"
#include "support/fixtures.h"
#include "support/log_capture.h"

namespace brixo {
namespace {

// One JSON text and what the getters must return after reading it. Status is held as its wire
// number, so that a value outside the named ones, such as the -1 of the mistyped record, can be
// written in the table.
struct UserCase {
  const char* name;
  std::string json;
  std::string uid, username, display_name, avatar, email;
  int32_t role, status, state;
  bool deleted, bot;
};

TEST(UserTest, ReadsEveryFieldByTheForgivingRules) {
  // A role of 5.7 is cut to 5, and IsBot takes 5 for a bot, so that row expects both. For
  // is_deleted the number 1 counts and the literal true does not. A top-level array parses without
  // error and still resets the user to empties and zeros.
  const UserCase cases[] = {
      {"empty object", "{}", "", "", "", "", "", 0, 0, 0, false, false},
      {"fraction cut", R"({"role": 5.7})", "", "", "", "", "", 5, 0, 0, false, true},
      {"json true is no flag", R"({"is_deleted": true})", "", "", "", "", "", 0, 0, 0, false,
       false},
      {"flag one", R"({"is_deleted": 1})", "", "", "", "", "", 0, 0, 0, true, false},
      {"not an object", R"(["uid", "u1"])", "", "", "", "", "", 0, 0, 0, false, false},
      {"recorded admin", test::ReadFixture("user_admin.json"), "5f1c0a7e9b2d4c3e8a6f1b2c3d4e5f60",
       "mira", "Mira Okafor", "7c2e41d0-3a9b-4f5e-8d21-6b0c9e1f2a34.png", "mira@acme.example",
       User::kRoleAdmin, WireNumber(User::kStatusBusy), User::kStateActive, false, false},
      {"mistyped keys", test::ReadFixture("user_deleted_mistyped.json"),
       "0b9e2c11d4a84f6e9c7a5d3b1e2f4a68", "old.bot", "", "", "", 0, -1, 2, true, false},
  };
  for (const UserCase& c : cases) {
    SCOPED_TRACE(c.name);
    // No field starts out at the value an empty object gives, so a reader that skipped absent keys
    // would fail the first row.
    User user("stale", "stale", "stale", "stale@x", "stale.png", User::kRoleBot, User::kStateActive,
              true, "1", "2", "3", User::kStatusAway);
    user.set_description("stale");
    ASSERT_TRUE(user.InitWithJsonOrDie(c.json));
    EXPECT_EQ(user.uid(), c.uid);
    EXPECT_EQ(user.username(), c.username);
    EXPECT_EQ(user.display_name(), c.display_name);
    EXPECT_EQ(user.avatar(), c.avatar);
    EXPECT_EQ(user.email(), c.email);
    EXPECT_EQ(user.role(), c.role);
    EXPECT_EQ(WireNumber(user.status()), c.status);
    EXPECT_EQ(user.state(), c.state);
    EXPECT_EQ(user.deleted(), c.deleted);
    EXPECT_EQ(user.IsBot(), c.bot);
  }
}

TEST(UserTest, PresenceComesFromStateAndMembershipFromStatus) {
  User user;
  ASSERT_TRUE(user.InitWithJsonOrDie(test::ReadFixture("user_admin.json")));
  EXPECT_EQ(user.mobile(), "+4915112345678");
  EXPECT_EQ(user.job_title(), "Release manager");
  EXPECT_EQ(user.department(), "Platform");
  EXPECT_EQ(user.description(), "Ask me about builds");
  // The name goes out under "name" and the description under "desc". Keys come in sorted order,
  // whatever order the fixture has.
  EXPECT_EQ(user.ToJson(),
            R"({"avatar": "7c2e41d0-3a9b-4f5e-8d21-6b0c9e1f2a34.png", "department": "Platform", )"
            R"("desc": "Ask me about builds", "display_name": "Mira Okafor", )"
            R"("email": "mira@acme.example", "is_deleted": false, "mobile": "+4915112345678", )"
            R"("name": "mira", "role": 4, "state": 2, "status": 1, "title": "Release manager", )"
            R"("uid": "5f1c0a7e9b2d4c3e8a6f1b2c3d4e5f60"})");
}

TEST(UserTest, BrokenTextKeepsEveryFieldAndLogsOnce) {
  // Three ways to break: no JSON at all, an object cut before its closing brace, and a comma with
  // no member after it.
  for (const char* text : {"not json", "{\"uid\": \"u2\"", "{\"name\": \"a\",}"}) {
    SCOPED_TRACE(text);
    User user("u1", "mira", "Mira", "m@x", "a.png", User::kStateActive, false);
    user.set_description("kept");
    // The capture starts after the user is built, so the one error it must hold can only come from
    // the parse.
    const test::LogCapture log;
    EXPECT_FALSE(user.InitWithJsonOrDie(text));
    EXPECT_TRUE(log.OneErrorStartingWith("User InitWithJson died with error "));
    EXPECT_EQ(user.uid(), "u1");
    EXPECT_EQ(user.username(), "mira");
    EXPECT_EQ(user.email(), "m@x");
    EXPECT_EQ(user.description(), "kept");
    EXPECT_EQ(user.role(), User::kRoleMember);
  }
}

TEST(UserTest, ConstructorsCloneAndEquality) {
  // Null for email and avatar is accepted and reads back as an empty string.
  const User short_form("u1", "mira", "Mira", nullptr, nullptr, User::kStateActive, false);
  EXPECT_EQ(short_form.email(), "");
  EXPECT_EQ(short_form.role(), User::kRoleMember);
  EXPECT_EQ(short_form.status(), User::kStatusOffline);

  // Differs from short_form in display name, email, avatar, role, state and more, yet must be
  // equal to it: uid and username alone decide here. The two checks after it change one of these
  // each, and either change is enough to make the users unequal.
  User full("u1", "mira", "Other name", "o@x", "o.png", User::kRoleBot, User::State{0}, true, "1",
            "t", "d", User::kStatusAway);
  full.set_description("desc");
  EXPECT_TRUE(short_form.Equals(full));
  EXPECT_FALSE(short_form.Equals(User("u1", "mira2", "Mira", "", "", User::kStateActive, false)));
  EXPECT_FALSE(short_form.Equals(User("u2", "mira", "Mira", "", "", User::kStateActive, false)));

  const auto clone = full.Clone();
  EXPECT_EQ(clone->ToJson(), full.ToJson());
  EXPECT_EQ(clone->description(), "desc");
}

TEST(UserTest, SupportRobotIsOneActiveOnlineBot) {
  User* robot = User::TolVi();
  ASSERT_NE(robot, nullptr);
  // The same pointer must come back on a second call, so a change made through it is seen by other
  // callers.
  EXPECT_EQ(robot, User::TolVi());
  EXPECT_EQ(robot->uid(), ROBOT_UID);
  EXPECT_EQ(robot->username(), ROBOT_USERNAME);
  EXPECT_EQ(robot->email(), ROBOT_EMAIL());
  EXPECT_EQ(robot->avatar(), ROBOT_AVTAR_URL);
  EXPECT_TRUE(robot->IsBot());
  EXPECT_EQ(robot->state(), User::kStateActive);
  EXPECT_EQ(robot->status(), User::kStatusOnline);
  // The robot is recognised by its uid; its username does not match.
  EXPECT_TRUE(User::IsTolVi(ROBOT_UID));
  EXPECT_FALSE(User::IsTolVi(ROBOT_USERNAME));
}

TEST(TeamTest, SubdomainIsTheSecondArgument) {
  const Team team("t1", "sub", "Name");
  EXPECT_EQ(team.id(), "t1");
  EXPECT_EQ(team.subdomain(), "sub");
  EXPECT_EQ(team.name(), "Name");
  EXPECT_TRUE(team.Clone()->Equals(team));
  // Swapping the last two arguments gives another team, which catches a constructor that mixes up
  // name and subdomain.
  EXPECT_FALSE(team.Equals(Team("t1", "Name", "sub")));
}

TEST(TokenTest, ReadsWritesAndNamesTheXmppUser) {
  Token token;
  ASSERT_TRUE(token.InitWithJsonOrDie(
      R"({"uid": "u1", "token": "acc", "imToken": "xmpp", "secret": "s", "extra": 1})"));
  EXPECT_EQ(token.XmppUsername(), "u1@brixo.test");
  EXPECT_EQ(token.ToJson(), R"({"imToken": "xmpp", "secret": "s", "token": "acc", "uid": "u1"})");
  EXPECT_EQ(token.Clone()->ToJson(), token.ToJson());
}

// A failed Token parse must log nothing, unlike a failed User parse. The broken text holds a
// secret, and an error line that quoted its input would put it in the log.
TEST(TokenTest, BrokenTextFailsQuietly) {
  Token token("u1", "acc", "xmpp", "s");
  const test::LogCapture log;
  EXPECT_FALSE(token.InitWithJsonOrDie(R"({"secret": "leaked)"));
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(token.secret(), "s");
}

}  // namespace
}  // namespace brixo
