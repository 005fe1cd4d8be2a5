/*
 * Checks that a DelegateBridge carries a manager's callbacks to its owner while the owner lives,
 * and drops them afterwards. The test screen registers its bridge with the user manager on
 * construction and removes it on destruction. Presence sent through the test service then travels
 * from the manager to the bridge and into the screen's heard list, which the tests wait on because
 * it arrives later.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <QPointer>
#include <memory>
#include <string>

#include "app/kit/DelegateBridge.h"
#include "cocoa/BXCUserManager.h"
#include "core/xmpp/xmpp_client.h"
#include "tests/app/support/app_session_fixture.h"

namespace brixo::test {
namespace {

// A screen that follows presence through a bridge it registers and removes.
class PresenceScreen : public QObject {
 public:
  class Bridge : public DelegateBridge<BXCUserManagerDelegate, PresenceScreen> {
   public:
    using DelegateBridge::DelegateBridge;
    void userStatusChanged(BXCUserManager&, std::shared_ptr<BXCUser> user,
                           BXCStatusType status) override {
      // The callback touches the screen only inside forward(), which does not run it once the
      // owner is gone; using the screen outside it would lose that protection.
      forward([&](PresenceScreen& screen) { screen.heard.push_back({user->userID(), status}); });
    }
  };

  explicit PresenceScreen(std::shared_ptr<BXCUserManager> users)
      : users_(std::move(users)), bridge_(std::make_shared<Bridge>(this)) {
    users_->addDelegateForPresence(bridge_);
  }
  // The destructor body runs before the members are destroyed, so the manager and the bridge are
  // both still there for the removal.
  ~PresenceScreen() override { users_->removeDelegateForPresence(bridge_); }

  const std::shared_ptr<Bridge>& bridge() const { return bridge_; }

  std::vector<std::pair<std::string, BXCStatusType>> heard;

 private:
  std::shared_ptr<BXCUserManager> users_;
  std::shared_ptr<Bridge> bridge_;
};

class DelegateBridgeTest : public AppSessionTest {
 protected:
  void SetUp() override {
    AppSessionTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be checked
    // here before signing in.
    if (HasFatalFailure()) return;
    ASSERT_NE(SignIn("u1"), nullptr);
    FillCaches(
        {{"users", {{{"uid", "u2"}, {"name", "bob"}, {"display_name", "Bob"}, {"state", 1}}}}});
    users_ = BXCUserManager::defaultManager();
    ASSERT_NE(users_, nullptr);
    ASSERT_NE(users_->fetchUserFromCacheByUID("u2"), nullptr);
  }

  void TearDown() override {
    // Lets go of the manager before the base class takes the session down.
    users_.reset();
    AppSessionTest::TearDown();
  }

  // Presence of u2 sent to u1.
  void InjectPresence(const std::string& show) {
    const Json ack =
        service().Command({{"op", "send"},
                           {"to", "u1"},
                           {"xml", "<presence from='u2@" + service().domain() + "/desk'><show>" +
                                       show + "</show></presence>"}});
    ASSERT_GE(json::Int32(ack, "count"), 1);
  }

  std::shared_ptr<BXCUserManager> users_;
};

TEST_F(DelegateBridgeTest, PresenceReachesTheScreenThroughItsBridge) {
  PresenceScreen screen(users_);
  InjectPresence("away");
  ASSERT_TRUE(WaitFor([&] { return !screen.heard.empty(); }));
  EXPECT_EQ(screen.heard[0], std::make_pair(std::string("u2"), BXCStatusTypeAway));
}

TEST_F(DelegateBridgeTest, BridgeOutlivingItsScreenDoesNothing) {
  // Held by pointer so that the test can destroy the screen while it keeps a second owner of the
  // bridge.
  auto screen = std::make_unique<PresenceScreen>(users_);
  // As a framework walk of a copy of its delegate set would hold it.
  const std::shared_ptr<PresenceScreen::Bridge> held = screen->bridge();
  screen.reset();

  EXPECT_EQ(held->owner(), nullptr);
  // Called directly, as the manager no longer knows this bridge. Passing means that the call
  // returns without reaching the destroyed screen.
  held->userStatusChanged(*users_, users_->fetchUserFromCacheByUID("u2"), BXCStatusTypeBusy);

  // The removed bridge is not called either; a live screen still is.
  PresenceScreen witness(users_);
  InjectPresence("busy");
  ASSERT_TRUE(WaitFor([&] { return !witness.heard.empty(); }));
}

}  // namespace
}  // namespace brixo::test
