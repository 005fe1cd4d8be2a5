/*
 * Tests the user manager front end to end: presence stanzas travel through a test service to the
 * XMPP client and on to delegates on the main queue, and canned web replies travel to the cache
 * and the callbacks. The fixture signs in, clears the user cache and stores u1 and u2, so a test
 * knows which members are cached. Presence is injected only after a witness handler has been
 * registered behind the fronts, because its counter tells when their helpers are done. The last
 * test releases and replaces fronts to show that stale ones stay silent.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "cocoa/BXCDirector.h"
#include "cocoa/BXCMenu.h"
#include "cocoa/BXCUserManager.h"
#include "cocoa/Utils/BXCUtils.h"
#include "core/director/director.h"
#include "core/user/user_manager.h"
#include "core/xmpp/user_status_handler.h"
#include "tests/cocoa/bxc_session_fixture.h"

namespace brixo::test {
namespace {

// Presence as the delegates heard it, in one shared order.
struct Heard {
  const BXCUserManagerDelegate* delegate;
  const BXCUserManager* manager;
  // Shared ownership keeps the object alive after the callback, so comparing two entries' pointers
  // later is meaningful.
  std::shared_ptr<BXCUser> user;
  BXCStatusType status;
  bool on_main_thread;
};

// Appends what it hears to a log that several recorders can share, so the position in the log
// shows the order in which the delegates were called. The log is not owned and must outlive the
// recorder's use.
class PresenceRecorder : public BXCUserManagerDelegate {
 public:
  explicit PresenceRecorder(std::vector<Heard>* log) : log_(log) {}

  void userStatusChanged(BXCUserManager& manager, std::shared_ptr<BXCUser> user,
                         BXCStatusType status) override {
    // The thread is sampled inside the callback, since afterwards there would be no way to tell
    // where it ran.
    log_->push_back({this, &manager, std::move(user), status, MainQueue::IsMainThread()});
  }

 private:
  std::vector<Heard>* log_;
};

// Registered after the fronts: once it heard a presence, their helpers have
// posted their work for it.
class PresenceWitness : public UserStatusHandler {
 public:
  void HandleUserStatusChange(const std::string&, User::Status) override { ++heard; }
  // Atomic, so that a handler on another thread can raise it while the test polls.
  std::atomic<int> heard{0};
};

Json MenuEntry(const std::string& id, int position) {
  return {{"id", id},          {"name", "Menu " + id}, {"pos", position},
          {"parent_id", "-1"}, {"link", ""},           {"action", 1}};
}

class BXCUserManagerTest : public BXCSessionTest {
 protected:
  void SetUp() override {
    BXCSessionTest::SetUp();
    // An ASSERT in the base SetUp leaves only that function, so without this test the sign-in
    // would go ahead on a broken fixture.
    if (HasFatalFailure()) return;
    director_ = SignIn("u1");
    ASSERT_NE(director_, nullptr);
    users_ = BXCUserManager::defaultManager();
    ASSERT_EQ(users_, director_->userManager());
    // Saving does not overwrite rows that already exist, so leftovers from an earlier test have to
    // be removed for the two users to be stored afresh.
    Director::DefaultDirector()->user_manager()->DeleteAllUserFromCache(0);
    users_->saveUserListToCache({User("u1"), User("u2")});
  }

  void TearDown() override {
    // The client is given the address of a member of this fixture, so the registration has to end
    // before the fixture is destroyed.
    if (witness_registered_) XmppClient::SharedClient()->RemoveUserStatusHandler(&witness_);
    users_.reset();
    director_.reset();
    BXCSessionTest::TearDown();
  }

  // Call this after signing in. The witness has to stand behind the fronts' handlers, otherwise
  // its count could rise before they have posted their work.
  void WatchPresence() {
    XmppClient::SharedClient()->AddUserStatusHandler(&witness_);
    witness_registered_ = true;
  }

  // Presence of `from_uid` sent to u1; returns once every helper posted its
  // work and the main queue ran it.
  void InjectPresence(const std::string& from_uid, const std::string& show) {
    // Read before sending, so that a presence handled very quickly still counts as new.
    const int before = witness_.heard;
    const Json ack =
        service().Command({{"op", "send"},
                           {"to", "u1"},
                           {"xml", "<presence from='" + from_uid + "@" + service().domain() +
                                       "/desk'><show>" + show + "</show></presence>"}});
    // The service must have delivered the stanza to at least one connection of u1; otherwise the
    // wait below could only time out.
    ASSERT_GE(json::Int32(ack, "count"), 1);
    ASSERT_TRUE(MainQueue::RunUntil([&] { return witness_.heard > before; }, kSessionWait));
    // The witness shows that the work was posted, not that it has run; this drains the main queue
    // so delegates have been called on return.
    MainQueue::RunUntilIdle();
  }

  std::shared_ptr<BXCDirector> director_;
  std::shared_ptr<BXCUserManager> users_;
  PresenceWitness witness_;
  bool witness_registered_ = false;
};

TEST_F(BXCUserManagerTest, PresenceOfACachedMemberReachesTheDelegatesInOrderOnTheMainThread) {
  std::vector<Heard> heard;
  const auto first = std::make_shared<PresenceRecorder>(&heard);
  const auto second = std::make_shared<PresenceRecorder>(&heard);
  // Four additions, but two log entries per presence: the plain delegate in the middle uses the
  // default methods and logs nothing, and adding `first` again neither doubles its call nor
  // changes its place.
  users_->addDelegateForPresence(first);
  users_->addDelegateForPresence(std::make_shared<BXCUserManagerDelegate>());
  users_->addDelegateForPresence(second);
  users_->addDelegateForPresence(first);
  WatchPresence();

  InjectPresence("u1", "away");
  InjectPresence("u9", "away");
  // InjectPresence has already drained the main queue, so an empty log means that nothing was
  // passed on, not that it is still to come.
  EXPECT_TRUE(heard.empty()) << "neither the own uid nor an uncached one";

  InjectPresence("u2", "away");
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].delegate, first.get());
  EXPECT_EQ(heard[1].delegate, second.get());
  EXPECT_EQ(heard[0].user, heard[1].user) << "one user object for every delegate";
  for (const Heard& h : heard) {
    EXPECT_EQ(h.manager, users_.get());
    EXPECT_EQ(h.user->userID(), "u2");
    EXPECT_EQ(h.user->status(), BXCStatusTypeAway);
    EXPECT_EQ(h.status, BXCStatusTypeAway);
    EXPECT_TRUE(h.on_main_thread);
  }
  // The user object handed to the delegates says Away while the cached row still says Offline, so
  // a presence does not write through to the cache.
  EXPECT_EQ(users_->fetchUserFromCacheByUID("u2")->status(), BXCStatusTypeOffline)
      << "the row stays as it was";

  // A recorder that was not added shares the log but not the identity, so removing it leaves
  // `second` registered.
  users_->removeDelegateForPresence(std::make_shared<PresenceRecorder>(&heard));
  users_->removeDelegateForPresence(first);
  InjectPresence("u2", "busy");
  // Two earlier entries plus one: of the recorders, only `second` is left to hear the change to
  // busy.
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[2].delegate, second.get());
  EXPECT_EQ(heard[2].status, BXCStatusTypeBusy);
}

// The signed-in user takes each presence the server accepted, and keeps it
// when a change is not accepted.
TEST_F(BXCUserManagerTest, OwnStatusSucceedsOnTheEchoAndFailsWithoutIt) {
  const BXCOutcome echoed = Run([&](auto success, auto failure) {
    users_->setUserStatus(BXCStatusTypeAway, success, failure);
  });
  EXPECT_EQ(echoed.successes, 1) << echoed.error.localizedDescription;
  EXPECT_EQ(echoed.failures, 0);
  EXPECT_EQ(BXCDirector::defaultDirector()->me()->status(), BXCStatusTypeAway);

  // From here on the service withholds the user's own presence, so the request gets no echo to
  // confirm it.
  SetService({{"presence", "drop_own"}});
  const BXCOutcome dropped = Run([&](auto success, auto failure) {
    users_->setUserStatus(BXCStatusTypeOnline, success, failure);
  });
  EXPECT_EQ(dropped.successes, 0);
  EXPECT_EQ(dropped.failures, 1);
  EXPECT_EQ(dropped.error, (BXCError{BXC_ERROR_DOMAIN, 0, "XMPP set my status failed"}));
  // Still Away from the first call: the refused change to Online has not touched the signed-in
  // user.
  EXPECT_EQ(BXCDirector::defaultDirector()->me()->status(), BXCStatusTypeAway);
}

TEST_F(BXCUserManagerTest, WebResultsReachTheCacheAndTheCallbacks) {
  Reply("GET", "/api/team/members/state",
        {{"code", 200}, {"data", {{{"uid", "u2"}, {"state", 2}}}}});
  EXPECT_EQ(Run([&](auto success, auto failure) {
              users_->updateUsersStatus(success, failure);
            }).successes,
            1);
  for (const auto& user : users_->fetchUsersFromCache()) {
    // State 2 in the reply means busy. The reply doesn't list u1, so that user keeps the Offline
    // it was stored with.
    EXPECT_EQ(user->status(), user->userID() == "u2" ? BXCStatusTypeBusy : BXCStatusTypeOffline)
        << user->userID();
  }
  EXPECT_EQ(users_->fetchUserFromCacheByUID("u2")->status(), BXCStatusTypeBusy);

  const auto renamed =
      BXCUser::createWithUserID("u2", "name-u2", "Renamed", "", "", 1, 1, "", "", "");
  users_->saveUserListToCache({renamed});
  // u2 already has a row, so saving the list leaves its old name; the explicit update that follows
  // is what replaces it.
  EXPECT_EQ(users_->fetchUserFromCacheByUID("u2")->displayName(), "User u2");
  users_->updateUserInCache(*renamed);
  EXPECT_EQ(users_->fetchUserFromCacheByUID("u2")->displayName(), "Renamed");

  Reply("PUT", "/api/team/invite", {{"code", 200}});
  int64_t code = 0;
  const BXCOutcome invited = Run<int64_t>([&](auto success, auto failure) {
    users_->inviteMembersByEmails(
        {"a@x.test"},
        [&, success](int64_t reply) {
          // Records the number before reporting success, so `code` is set by the time Run has its
          // result.
          code = reply;
          success(reply);
        },
        failure);
  });
  EXPECT_EQ(invited.successes, 1);
  EXPECT_EQ(code, 200);

  Reply("GET", "/api/users/r1/basic",
        {{"code", 200},
         {"data",
          {{"uid", "r1"},
           {"service",
            {{"_id", "s1"},
             {"menus", {MenuEntry("m3", 3), MenuEntry("m1", 1), MenuEntry("m2", 2)}}}}}}});
  std::vector<std::string> menu_ids;
  Run<BXCUserManager::Menus>([&](auto success, auto failure) {
    users_->getMenusByUserID(
        "r1",
        [&, success](BXCUserManager::Menus menus) {
          for (const auto& menu : menus) menu_ids.push_back(menu->menuID());
          success(menus);
        },
        failure);
  });
  // The menus keep the order of the reply, m3, m1, m2, and are not sorted by their positions 3, 1
  // and 2.
  EXPECT_EQ(menu_ids, (std::vector<std::string>{"m3", "m1", "m2"}));
}

TEST_F(BXCUserManagerTest, WebFailuresCarryTheCoresTextWithCode200) {
  // A null text means that the wording is left open and the message just has to be non-empty.
  const struct {
    const char* name;
    Json reply;
    const char* text;
  } cases[] = {
      {"reply code", {{"body", {{"code", 1005}}}}, "PERMISSION_DENIED"},
      {"not JSON", {{"raw", "<html>oops</html>"}}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Route("GET", "/api/team/members/state", c.reply);
    const BXCOutcome outcome =
        Run([&](auto success, auto failure) { users_->updateUsersStatus(success, failure); });
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.error.domain, BXC_OS_STATUS_ERROR_DOMAIN);
    // The error code is 200 for both cases, even where the reply carries 1005; what went wrong is
    // told by the text.
    EXPECT_EQ(outcome.error.code, 200);
    EXPECT_FALSE(outcome.error.localizedDescription.empty());
    if (c.text) {
      EXPECT_EQ(outcome.error.localizedDescription, c.text);
    }
  }
}

TEST_F(BXCUserManagerTest, ReleasedAndReplacedFrontsHearNothingAndFailWithNotFound) {
  std::vector<Heard> heard;
  const auto released_delegate = std::make_shared<PresenceRecorder>(&heard);
  users_->addDelegateForPresence(released_delegate);
  // Watches the front without owning it, so the test can tell when the last owner has let go.
  const std::weak_ptr<BXCUserManager> released = users_;
  users_.reset();
  director_.reset();
  // The default director is the third owner after users_ and director_; with it gone the front has
  // to be destroyed, so nothing inside may hold a strong reference to it.
  BXCDirector::resetDefaultDirector(nullptr);
  EXPECT_TRUE(released.expired());
  WatchPresence();
  InjectPresence("u2", "away");
  ConnectionWitness closes;
  XmppClient::SharedClient()->AddConnectionStateHandler(&closes);
  // Breaks the connection as well, so that a handler left behind by the released front would be
  // run by a connection change too.
  KickAndWait(closes);
  XmppClient::SharedClient()->RemoveConnectionStateHandler(&closes);
  // Taken out now and added again after the next sign-ins, so that it stands behind the new
  // fronts' handlers once more.
  XmppClient::SharedClient()->RemoveUserStatusHandler(&witness_);
  witness_registered_ = false;
  EXPECT_TRUE(heard.empty());

  const auto old_director = SignIn("u1");
  const auto old_front = old_director->userManager();
  const auto old_delegate = std::make_shared<PresenceRecorder>(&heard);
  old_front->addDelegateForPresence(old_delegate);
  // Signing in again, even as the same user, replaces the default session while old_front is still
  // held here.
  director_ = SignIn("u1");
  users_ = director_->userManager();
  const auto current_delegate = std::make_shared<PresenceRecorder>(&heard);
  users_->addDelegateForPresence(current_delegate);
  users_->saveUserListToCache({User("u2")});

  const BXCOutcome stale = Run<BXCUserManager::Users>(
      [&](auto success, auto failure) { old_front->getUsersList(success, failure); });
  EXPECT_EQ(stale.failures, 1);
  EXPECT_EQ(stale.error, kNotFound);
  // The replaced front reads nothing, although u2 has just been cached through the current one,
  // which the check below confirms.
  EXPECT_TRUE(old_front->fetchUsersFromCache().empty());
  EXPECT_EQ(old_front->fetchUserFromCacheByUID("u2"), nullptr);
  EXPECT_EQ(UserIds(users_->fetchUsersFromCacheByIncludingMe(false, false, false)),
            std::vector<std::string>{"u2"});

  WatchPresence();
  InjectPresence("u2", "busy");
  // Both delegates are still registered with their own managers and share one log, so a single
  // entry shows that the old front passed nothing on.
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].delegate, current_delegate.get());
  EXPECT_EQ(heard[0].manager, users_.get());
}

}  // namespace
}  // namespace brixo::test
