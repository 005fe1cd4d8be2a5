/*
 * Checks presence over XMPP through UserManager: how a change of one's own status completes, and
 * how other users' presence gets to registered handlers. SetUp installs a test director and signs
 * a shared client in as u1, so a test starts with a live session. From there a test steers the
 * service by command, injecting a stanza or withholding the echo, and pumps the main queue until
 * the completion or handler has run. Handlers are called on another thread, so what they hear is
 * collected under a lock.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/director/director.h"
#include "core/user/user_manager.h"
#include "core/utils/main_queue.h"
#include "core/xmpp/user_status_handler.h"
#include "core/xmpp/xmpp_client.h"
#include "support/service_fixture.h"
#include "support/test_director.h"
#include "support/test_environment.h"
#include "support/time_scale.h"

namespace brixo::test {
namespace {

const std::chrono::milliseconds kWait = Scaled(kExpectedWait);

// Presence as a listener hears it, with whether it came on the main thread.
class StatusRecorder : public UserStatusHandler {
 public:
  struct Heard {
    std::string uid;
    User::Status status;
    bool on_main_thread;
  };

  // The thread has to be noted during the call, as it can't be told afterwards. The lock is needed
  // because the test's thread reads the list while presence is still arriving.
  void HandleUserStatusChange(const std::string& uid, User::Status status) override {
    std::lock_guard lock(mutex_);
    heard_.push_back({uid, status, MainQueue::IsMainThread()});
  }

  // Returns copies, so the caller can look through them after the lock is released while more
  // presence is added.
  std::vector<Heard> From(const std::string& uid) const {
    std::lock_guard lock(mutex_);
    std::vector<Heard> heard;
    for (const Heard& h : heard_) {
      if (h.uid == uid) heard.push_back(h);
    }
    return heard;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Heard> heard_;
};

class UserManagerPresenceTest : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so without this check the
    // code below would go on with a half-built fixture.
    if (HasFatalFailure()) return;
    InstallTestDirector(MakeTempDir("presence"), "u1");
    // The session's client, signed in as u1 of the service.
    auto client = std::make_shared<XmppClient>();
    client->Init("u1@" + service().domain(), "xmpp-u1", "dev1");
    // This time-out is what ends a SetMyStatus whose echo never comes. It has to expire within
    // kWait, or the completion would not be seen.
    client->timeoutSeconds = ScaledSeconds(1);
    client->keepAliveSeconds = 60;
    XmppClient::ResetSharedClient(client);
    bool signed_in = false;
    int calls = 0;
    client->SignIn([&](bool ok, XmppClient::AuthResult) {
      ++calls;
      signed_in = ok;
    });
    // Waiting on the call count and not on signed_in lets a refused sign-in fail at the next line
    // at once, not as a wait that runs out.
    ASSERT_TRUE(MainQueue::RunUntil([&] { return calls > 0; }, kWait));
    ASSERT_TRUE(signed_in);
  }

  void TearDown() override {
    XmppClient::ResetSharedClient(nullptr);
    Director::ResetDefaultDirector(nullptr);
    ServiceFixture::TearDown();
  }

  static UserManager* users() { return UserManager::DefaultManager(); }

  // The completion's value; fails the test unless it ran exactly once on the main thread.
  static bool SetMyStatus(User::Status status) {
    int calls = 0;
    bool result = false;
    users()->SetMyStatus(status, [&](bool ok) {
      ++calls;
      result = ok;
      EXPECT_TRUE(MainQueue::IsMainThread());
    });
    EXPECT_TRUE(MainQueue::RunUntil([&] { return calls > 0; }, kWait));
    // Lets queued work finish first, so that a second completion would be counted by the check
    // below.
    MainQueue::RunUntilIdle();
    EXPECT_EQ(calls, 1);
    return result;
  }

  // Sends u1 a presence stanza that appears to come from from_uid's "desk" resource. A count other
  // than one is reported here, before the caller starts to wait for a handler.
  void Inject(const std::string& from_uid, const std::string& show) {
    const Json ack =
        service().Command({{"op", "send"},
                           {"to", "u1"},
                           {"xml", "<presence from='" + from_uid + "@" + service().domain() +
                                       "/desk'><show>" + show + "</show></presence>"}});
    ASSERT_EQ(json::Int32(ack, "count"), 1);
  }
};

TEST_F(UserManagerPresenceTest, OwnStatusSucceedsOnTheEchoAndFailsWithoutIt) {
  EXPECT_TRUE(SetMyStatus(User::kStatusOnline));
  ASSERT_TRUE(service().WaitEvent([](const Json& event) {
    return json::Text(event, "event") == "stanza" && json::Text(event, "name") == "presence";
  }));

  // The status sent next is the same as before, so the missing echo is the only difference between
  // success and failure.
  ASSERT_TRUE(json::Bool(service().Command({{"op", "set"}, {"presence", "drop_own"}}), "ok"));
  EXPECT_FALSE(SetMyStatus(User::kStatusOnline)) << "after the client's time-out";
}

TEST_F(UserManagerPresenceTest, NoClientFailsOnTheMainQueue) {
  // With no shared client the helper still expects exactly one completion, on the main thread, so
  // the failure must be reported and not swallowed.
  XmppClient::ResetSharedClient(nullptr);
  EXPECT_FALSE(SetMyStatus(User::kStatusAway));
}

TEST_F(UserManagerPresenceTest, OthersPresenceReachesHandlersOffTheMainThreadAndNotTheCache) {
  // The cached row says offline and the stanza says away, so a write to the cache would show at
  // the end.
  ASSERT_TRUE(
      users()->SaveUserToCache(User("u2", "bo", "Bo", "", "", User::kRoleMember, User::kStateActive,
                                    false, "", "", "", User::kStatusOffline),
                               1));
  StatusRecorder kept, removed;
  users()->AddUserStatusHandler(&kept);
  users()->AddUserStatusHandler(&removed);
  Inject("u2", "away");
  // Waits until this handler has been called once, which proves that its later silence comes from
  // the removal.
  ASSERT_TRUE(MainQueue::RunUntil([&] { return !removed.From("u2").empty(); }, kWait));
  users()->RemoveUserStatusHandler(&removed);
  Inject("u3", "busy");
  // That kept hears u3 shows the stanza was dispatched; without it, an empty list in removed would
  // prove nothing.
  ASSERT_TRUE(MainQueue::RunUntil([&] { return !kept.From("u3").empty(); }, kWait));

  ASSERT_EQ(kept.From("u2").size(), 1u);
  EXPECT_EQ(kept.From("u2")[0].status, User::kStatusAway);
  EXPECT_FALSE(kept.From("u2")[0].on_main_thread);
  EXPECT_TRUE(removed.From("u3").empty());
  EXPECT_EQ(users()->FetchUserFromCacheByUid("u2")->status(), User::kStatusOffline)
      << "presence over XMPP leaves the cache to the web fetch";
  // The handler was registered by address, so it has to go before the recorder leaves scope.
  users()->RemoveUserStatusHandler(&kept);
}

}  // namespace
}  // namespace brixo::test
