/*
 * Runs UserManager's web calls against scripted replies and compares what the completion reports
 * with what is left in the cache. A test seeds rows with SaveUserToCache, sets an answer with
 * Reply or Route, makes the call, waits for its single completion and then reads the cache back. A
 * scripted reply stays in force for later calls until another replaces it, so the order of the
 * Reply lines decides which call succeeds. The rule checked throughout is that a refused call
 * leaves cached rows as they were, and an accepted one changes no more than it covers.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/user/user_manager.h"
#include "core/utils/commons.h"
#include "tests/core/api/web_api_fixture.h"

namespace brixo::test {
namespace {

constexpr char kMembersPath[] = "/api/team/members";
constexpr char kPresencePath[] = "/api/team/members/state";
constexpr char kPersonalPath[] = "/api/user/personal";
constexpr char kMobilePath[] = "/api/user/mobile";
constexpr char kAvatarUploadPath[] = "/avatar/upload";
constexpr char kAvatarPath[] = "/api/user/avatar";
constexpr char kPreferencePath[] = "/api/user/preference";
constexpr char kMyPreferencePath[] = "/api/mobile/user/preference";
constexpr char kRobotPath[] = "/api/users/r1/basic";

// The tests below expect this code to reach the completion as the error text PERMISSION_DENIED.
const Json kRefused = {{"code", 1005}};
const Json kAccepted = {{"code", 200}};

// The text fields are filled in, so a call that blanks a column it should leave alone shows up
// when whole rows are compared.
User Member(const std::string& uid, const std::string& display_name) {
  return User(uid, "name-" + uid, display_name, "mail@brixo.test", "a.png", User::kRoleMember,
              User::kStateActive, false, "+49 1", "Engineer", "R&D", User::kStatusOffline);
}

// A set makes the comparison independent of the order of the rows. It also merges duplicates, so a
// uid cached twice would not show here.
std::set<std::string> Uids(const UserManager::Users& users) {
  std::set<std::string> uids;
  for (const auto& user : users) uids.insert(user->uid());
  return uids;
}

Json MenuEntry(const std::string& id, const std::string& name) {
  return {{"id", id}, {"name", name}, {"pos", 1}, {"parent_id", "-1"}, {"link", ""}, {"action", 1}};
}

class UserManagerWebTest : public WebApiTest {
 protected:
  void SetUp() override {
    WebApiTest::SetUp();
    if (HasFatalFailure()) return;
    SignIn();
  }

  static UserManager* users() { return UserManager::DefaultManager(); }

  struct Members {
    bool ok = false;
    std::string error;
    std::set<std::string> uids;
  };
  Members GetTeamMembers() {
    int calls = 0;
    Members out;
    // The third argument is filled on failure as well as on success, so it is recorded without
    // looking at ok.
    users()->GetTeamMembers([&](bool ok, const std::string& error, UserManager::Users cached) {
      ++calls;
      out = {ok, error, Uids(cached)};
    });
    EXPECT_TRUE(CompletedOnce(calls));
    return out;
  }
};

TEST_F(UserManagerWebTest, TeamMembersAreSavedDeletedOnesRemovedAndTheCacheAnswered) {
  // Both rows go in with timestamp 5, yet the request is expected to ask from 0, and LastTimestamp
  // reads 0 after the sync. A failed sync leaves it at 5.
  ASSERT_TRUE(users()->SaveUserToCache(Member("gone", "Gone"), 5));
  ASSERT_TRUE(users()->SaveUserToCache(Member("u2", "Bo"), 5));
  // One entry for each kind of change: u3 is added, u2 gets the display name "Bo Two", and gone
  // loses its row.
  Reply("GET", kMembersPath,
        {{"code", 200},
         {"data",
          {{"new", {{{"uid", "u3"}, {"name", "cy"}}}},
           {"updated", {{{"uid", "u2"}, {"name", "bo"}, {"display_name", "Bo Two"}}}},
           {"deleted", {{{"uid", "gone"}}}}}}});

  const Members members = GetTeamMembers();
  RequestEvent("GET", "/api/team/members?timestamp=0&has_details=1");
  EXPECT_TRUE(members.ok) << members.error;
  // The robot is not in the reply; a successful sync adds its row by itself. From {gone, u2} the
  // cache thus becomes {u2, u3, robot}.
  const std::set<std::string> expected = {"u2", "u3", ROBOT_UID};
  EXPECT_EQ(members.uids, expected);
  EXPECT_EQ(Uids(users()->FetchUsersFromCache()), expected);
  EXPECT_EQ(users()->FetchUserFromCacheByUid("u2")->display_name(), "Bo Two");
  EXPECT_EQ(users()->LastTimestamp(), 0);

  // Users that a reply leaves out are kept: only the deleted list removes rows.
  Reply("GET", kMembersPath, {{"code", 200}, {"data", Json::object()}});
  EXPECT_TRUE(GetTeamMembers().ok) << "a reply without lists still succeeds";
  EXPECT_EQ(Uids(users()->FetchUsersFromCache()), expected);
}

TEST_F(UserManagerWebTest, FailedMemberSyncAnswersTheCacheAndChangesNothing) {
  ASSERT_TRUE(users()->SaveUserToCache(Member("u2", "Bo"), 5));
  // Applied by mistake, these lists would turn the cache from {u2} into {u3}, so an unchanged {u2}
  // shows that the data of a refused reply is ignored.
  const Json lists = {{"new", {{{"uid", "u3"}}}}, {"deleted", {{{"uid", "u2"}}}}};
  const struct {
    const char* name;
    std::function<void()> arrange;
  } failures[] = {
      {"reply code",
       [&] {
         Reply("GET", kMembersPath, {{"code", 1005}, {"data", lists}});
       }},
      {"connection refused", [&] { RefuseConnections(); }},
  };
  // The cache is seeded once for both cases, since the first failure must leave it just as the
  // second expects it.
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.name);
    failure.arrange();
    const Members members = GetTeamMembers();
    EXPECT_FALSE(members.ok);
    EXPECT_FALSE(members.error.empty());
    EXPECT_EQ(members.uids, std::set<std::string>{"u2"});
    EXPECT_EQ(Uids(users()->FetchUsersFromCache()), std::set<std::string>{"u2"});
    EXPECT_EQ(users()->LastTimestamp(), 5);
  }
}

TEST_F(UserManagerWebTest, AReplyForAReplacedSessionTouchesNoCache) {
  // The service holds this reply until the release command, which leaves time to change sessions
  // while the request is under way. The body is a success, so only the change of session can make
  // the call fail.
  Route("GET", kMembersPath, {{"hold", true}, {"body", {{"code", 200}, {"data", Json::object()}}}});
  int calls = 0;
  Members out;
  users()->GetTeamMembers([&](bool ok, const std::string& error, UserManager::Users cached) {
    ++calls;
    out = {ok, error, Uids(cached)};
  });
  // Without this wait the new session could begin before the request had reached the service, and
  // nothing would be in flight to go stale.
  ASSERT_TRUE(service().WaitEvent([](const Json& event) {
    return json::Text(event, "event") == "request" && json::Bool(event, "held");
  }));
  SignIn();  // a new session, on a fresh data root
  ASSERT_TRUE(json::Bool(
      service().Command({{"op", "release"}, {"method", "GET"}, {"path", kMembersPath}}), "ok"));

  // The caller from the old session still gets its one completion, with an error and no users, so
  // it is not left waiting.
  ASSERT_TRUE(CompletedOnce(calls));
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.error, "session replaced");
  EXPECT_TRUE(out.uids.empty());
  EXPECT_TRUE(users()->FetchUsersFromCache().empty()) << "not even the robot row";
}

TEST_F(UserManagerWebTest, RobotMenusReplaceTheCachedOnesAsAWhole) {
  // Returns the success flag and the number of menus given to the completion, which can differ
  // from the number in the cache.
  const auto fetch = [&](const Json& reply) {
    Reply("GET", kRobotPath, reply);
    int calls = 0;
    std::pair<bool, size_t> result;
    users()->GetRobotMenus("r1", [&](bool ok, const std::string&, std::vector<Menu> menus) {
      ++calls;
      result = {ok, menus.size()};
    });
    EXPECT_TRUE(CompletedOnce(calls));
    return result;
  };
  // The menus sit inside the service object, whose _id is expected back as the service_id of each
  // cached menu.
  const auto service_with = [](Json menus) {
    return Json{{"code", 200},
                {"data", {{"uid", "r1"}, {"service", {{"_id", "s1"}, {"menus", menus}}}}}};
  };

  EXPECT_EQ(fetch(service_with(
                {MenuEntry("m1", "Help"), MenuEntry("m2", "Docs"), MenuEntry("m3", "Old")})),
            std::make_pair(true, size_t{3}));
  // The second reply renames m1, repeats m2 and omits m3. Merging by id would leave three rows;
  // replacing the set leaves two.
  EXPECT_EQ(fetch(service_with({MenuEntry("m1", "Help me"), MenuEntry("m2", "Docs")})),
            std::make_pair(true, size_t{2}));
  std::vector<Menu> cached = users()->FetchMenusFromCacheByUid("r1");
  ASSERT_EQ(cached.size(), 2u) << "m3 was dropped on the server";
  for (const Menu& menu : cached) {
    EXPECT_NE(menu.id(), "m3");
    EXPECT_EQ(menu.service_id(), "s1");
    if (menu.id() == "m1") {
      EXPECT_EQ(menu.name(), "Help me");
    }
  }

  // On refusal the completion gets no menus although two are still cached, unlike GetTeamMembers,
  // which hands out the cached users on failure too.
  EXPECT_EQ(fetch({{"code", 1005}}), std::make_pair(false, size_t{0}));
  EXPECT_EQ(users()->FetchMenusFromCacheByUid("r1").size(), 2u);
}

TEST_F(UserManagerWebTest, OwnProfileChangesOnlyItsColumnsAndOnlyWhenAccepted) {
  // Quotes, a semicolon and a comment sign must come through both the JSON body and the cache
  // write unchanged.
  const std::string hostile_name = "O'Brien \"the\"; --";
  Reply("PUT", kPersonalPath, kAccepted);
  // The cache has no row for u1 yet. The server's acceptance alone decides the result, and no
  // partial row may be created from just a name and a title.
  auto result = Run([&](auto done) { users()->UpdateUserInfo(hostile_name, "CTO", done); });
  EXPECT_TRUE(result.first) << "no own row: success, nothing written";
  EXPECT_TRUE(users()->FetchUsersFromCache().empty());
  const Json request = RequestEvent("PUT", kPersonalPath);
  EXPECT_EQ(json::ParseOrNull(json::Text(request, "body")),
            (Json{{"display_name", hostile_name}, {"title", "CTO"}}));

  const User me = Member("u1", "Ann");
  ASSERT_TRUE(users()->SaveUserToCache(me, 1));
  result = Run([&](auto done) { users()->UpdateUserInfo(hostile_name, "CTO", done); });
  EXPECT_TRUE(result.first);
  // Starts as a copy of the saved row and gets only the fields the call may change, so comparing
  // the whole JSON catches a change to any other field it contains.
  User expected = me;
  expected.set_display_name(hostile_name);
  expected.set_job_title("CTO");
  EXPECT_EQ(users()->FetchUserFromCacheByUid("u1")->ToJson(), expected.ToJson());

  Reply("PUT", kMobilePath, kAccepted);
  EXPECT_TRUE(Run([&](auto done) { users()->BindPhoneNumber("+1 555", "1234", done); }).first);
  // expected still carries the name and title from before, so this also checks that binding a
  // phone number does not undo them.
  expected.set_mobile("+1 555");
  EXPECT_EQ(users()->FetchUserFromCacheByUid("u1")->ToJson(), expected.ToJson());

  Reply("PUT", kPersonalPath, kRefused);
  Reply("PUT", kMobilePath, kRefused);
  // The refused values differ from the stored ones, so a write made before the reply was checked
  // would be noticed below.
  result = Run([&](auto done) { users()->UpdateUserInfo("Other", "Other", done); });
  EXPECT_EQ(result, std::make_pair(false, std::string("PERMISSION_DENIED")));
  EXPECT_FALSE(Run([&](auto done) { users()->BindPhoneNumber("+2", "1", done); }).first);
  EXPECT_EQ(users()->FetchUserFromCacheByUid("u1")->ToJson(), expected.ToJson());
}

TEST_F(UserManagerWebTest, PreferenceChangesStartFromTheDefaultsOfTheSignedInUser) {
  Reply("PUT", "/api/channels/c1/preference", kAccepted);
  EXPECT_TRUE(Run([&](auto done) {
                users()->SetNotificationTypeForChannel("c1", Preference::PushNotificationType{3},
                                                       done);
              }).first);
  // Only the type for c1 was set, so the preview flag and the global type 2 checked here must come
  // from the defaults, and the uid from the session.
  std::unique_ptr<Preference> stored = users()->FetchMyPreferenceFromCache();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->uid(), "u1");
  EXPECT_TRUE(stored->show_preview());
  EXPECT_EQ(stored->global_type(), 2);
  EXPECT_EQ(stored->channel_types(), (std::map<std::string, Preference::PushNotificationType>{
                                         {"c1", Preference::PushNotificationType{3}}}));

  Reply("PUT", kPreferencePath, kAccepted);
  // Two changes in a row must build on each other: afterwards the preview is off, the global type
  // is 1 and the entry for c1 is still there.
  EXPECT_TRUE(Run([&](auto done) { users()->SetShowNotificationPreview(false, done); }).first);
  EXPECT_TRUE(Run([&](auto done) {
                users()->SetGlobalNotificationType(Preference::PushNotificationType{1}, done);
              }).first);
  // Tries to turn the preview back on and is refused, so the stored value must stay false.
  Reply("PUT", kPreferencePath, kRefused);
  EXPECT_FALSE(Run([&](auto done) { users()->SetShowNotificationPreview(true, done); }).first);
  stored = users()->FetchMyPreferenceFromCache();
  EXPECT_FALSE(stored->show_preview());
  EXPECT_EQ(stored->global_type(), 1);
  EXPECT_EQ(stored->channel_types().size(), 1u);

  // The reply names another uid, but the result must still be found as the signed-in user's own
  // preference. Its notify_mobile of 4 becomes the global type.
  Reply(
      "GET", kMyPreferencePath,
      {{"code", 200}, {"data", {{"uid", "someone"}, {"notify_preview", 1}, {"notify_mobile", 4}}}});
  int calls = 0;
  users()->GetMyPreference([&](bool ok, const std::string&, std::unique_ptr<Preference>) {
    ++calls;
    EXPECT_TRUE(ok);
  });
  ASSERT_TRUE(CompletedOnce(calls));
  stored = users()->FetchMyPreferenceFromCache();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->global_type(), 4);
  // A fetched preference replaces the stored one as a whole: the reply lists no channels, so the
  // entry for c1 is gone, whereas the single changes above kept it.
  EXPECT_TRUE(stored->channel_types().empty());
}

TEST_F(UserManagerWebTest, AvatarIsSetOnlyAfterBothStepsSucceed) {
  ASSERT_TRUE(users()->SaveUserToCache(Member("u1", "Ann"), 1));
  const std::vector<uint8_t> picture = {0x89, 'P', 'N', 'G'};
  struct Outcome {
    int calls = 0;
    bool ok = false;
    std::string key, error;
  };
  // Each run starts with a fresh Outcome, so a key or error from an earlier attempt can't pass for
  // a new one.
  const auto upload = [&] {
    Outcome out;
    users()->UploadAvatar(picture, "png", 64,
                          [&](bool ok, const std::string& key, const std::string& error) {
                            ++out.calls;
                            out.ok = ok;
                            out.key = key;
                            out.error = error;
                          });
    EXPECT_TRUE(CompletedOnce(out.calls));
    return out;
  };

  // First case: the upload itself is refused, so there is no key to report and nothing to set as
  // the avatar.
  Route("POST", kAvatarUploadPath, {{"host", kBoxHost}, {"body", kRefused}});
  Outcome out = upload();
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.key, "");
  EXPECT_EQ(out.error, "PERMISSION_DENIED");
  for (const Json& request : RequestEvents()) {
    EXPECT_NE(json::Text(request, "target"), kAvatarPath) << "no second step";
  }

  Route("POST", kAvatarUploadPath,
        {{"host", kBoxHost}, {"body", {{"code", 200}, {"data", {{"key", "k-1"}}}}}});
  // Second case: the upload yields k-1 but setting it is refused. The completion reports failure
  // along with the key, and the cached avatar stays a.png.
  Reply("PUT", kAvatarPath, kRefused);
  out = upload();
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.key, "k-1");
  EXPECT_EQ(out.error, "PERMISSION_DENIED");
  EXPECT_EQ(users()->FetchUserFromCacheByUid("u1")->avatar(), "a.png");

  // Third case: both steps are accepted. The key from the upload is what the second request sends
  // and what ends up in the cached row.
  Reply("PUT", kAvatarPath, kAccepted);
  out = upload();
  EXPECT_TRUE(out.ok);
  EXPECT_EQ(out.key, "k-1");
  EXPECT_EQ(users()->FetchUserFromCacheByUid("u1")->avatar(), "k-1");
  EXPECT_EQ(json::ParseOrNull(json::Text(RequestEvent("PUT", kAvatarPath), "body")),
            (Json{{"avatar", "k-1"}}));
}

TEST_F(UserManagerWebTest, PresenceAndSingleMembersReachOnlyTheirRows) {
  ASSERT_TRUE(users()->SaveUserToCache(Member("u2", "Bo"), 1));
  // The apostrophe checks that a uid is handled as plain data when its row is saved, updated and
  // looked up.
  ASSERT_TRUE(users()->SaveUserToCache(Member("o'brien", "Ob"), 1));
  // States 2 and 3 must arrive as busy and away. The stranger has no cached row, and a presence
  // update must not create one.
  Reply("GET", kPresencePath,
        {{"code", 200},
         {"data",
          {{{"uid", "u2"}, {"state", 2}},
           {{"uid", "o'brien"}, {"state", 3}},
           {{"uid", "stranger"}, {"state", 1}}}}});
  EXPECT_TRUE(Run([&](auto done) { users()->GetUsersStatus(done); }).first);
  EXPECT_EQ(users()->FetchUserFromCacheByUid("u2")->status(), User::kStatusBusy);
  EXPECT_EQ(users()->FetchUserFromCacheByUid("o'brien")->status(), User::kStatusAway);
  EXPECT_EQ(Uids(users()->FetchUsersFromCache()), (std::set<std::string>{"u2", "o'brien"}));

  // Fetching a single member does add a row that was not there before, and its state of 1 is
  // stored as online.
  Reply("GET", "/api/team/members/u9",
        {{"code", 200}, {"data", {{"uid", "u9"}, {"name", "nine"}, {"state", 1}}}});
  int calls = 0;
  users()->GetTeamMemberByUid("u9", [&](bool ok, const std::string&, std::unique_ptr<User> user) {
    ++calls;
    EXPECT_TRUE(ok);
    EXPECT_TRUE(user);
  });
  ASSERT_TRUE(CompletedOnce(calls));
  ASSERT_TRUE(users()->FetchUserFromCacheByUid("u9"));
  EXPECT_EQ(users()->FetchUserFromCacheByUid("u9")->status(), User::kStatusOnline);
}

}  // namespace
}  // namespace brixo::test
