/*
 * Tests the service front of a signed-in director: fetching one service, listing them all, and
 * reading the cache that both fill. Each test scripts the replies, runs the asynchronous call to
 * its completion through the session fixture, and then compares the returned objects with what the
 * cache gives. The cache outlasts a sign-in of the same user, so the fixture empties it before
 * each test, and the last test relies on that persistence when it swaps directors.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cocoa/BXCService.h"
#include "cocoa/BXCServiceManager.h"
#include "cocoa/Utils/BXCUtils.h"
#include "core/director/director.h"
#include "core/service/service_manager.h"
#include "tests/cocoa/bxc_session_fixture.h"

namespace brixo::test {
namespace {

Json ServiceJson(const std::string& id) {
  return {{"service_id", id}, {"display_name", "Service " + id}, {"avatar", id + ".png"}};
}

class BXCServiceManagerTest : public BXCSessionTest {
 protected:
  void SetUp() override {
    BXCSessionTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so the failure has to
    // be checked here before signing in.
    if (HasFatalFailure()) return;
    director_ = SignIn("u1");
    ASSERT_NE(director_, nullptr);
    services_ = BXCServiceManager::defaultManager();
    ASSERT_NE(services_, nullptr);
    ASSERT_EQ(services_, director_->serviceManager());
    // Earlier tests of this program signed in as the same user.
    Director::DefaultDirector()->service_manager()->DeleteAllServicesFromCache(0);
  }

  // Drops the test's own references first, so that they do not keep the director and its front
  // alive while the base class resets the default director.
  void TearDown() override {
    services_.reset();
    director_.reset();
    BXCSessionTest::TearDown();
  }

  // Returns null when the lookup fails. The outcome is overwritten by each call, not added to, so
  // a reused one shows the latest call alone.
  std::shared_ptr<BXCService> Get(const std::string& id, BXCOutcome* outcome) {
    return RunFor<std::shared_ptr<BXCService>>(
        [&](auto success, auto failure) { services_->getServiceByServiceID(id, success, failure); },
        outcome);
  }

  std::shared_ptr<BXCDirector> director_;
  std::shared_ptr<BXCServiceManager> services_;
};

TEST(BXCServiceTest, AnEmptyServiceAndItsAvatarAddress) {
  const auto empty = BXCService::create();
  EXPECT_EQ(empty->serviceID(), "");
  EXPECT_EQ(empty->displayName(), "");
  EXPECT_EQ(empty->avatarURL(), "");
  // The slash is added even when there is no avatar name, so the address of an empty service is
  // the base followed by "/".
  EXPECT_EQ(empty->headerURL(), BXC_SERVICE_AVATAR_URL() + "/");

  const auto named = BXCService::createWithServiceID("s1", "Robot", "r/1.png");
  EXPECT_EQ(named->headerURL(), BXC_SERVICE_AVATAR_URL() + "/r/1.png");
  named->setDisplayName("Other");
  EXPECT_EQ(named->serviceID(), "s1");
  EXPECT_EQ(named->displayName(), "Other");
  EXPECT_EQ(named->avatarURL(), "r/1.png");
}

TEST_F(BXCServiceManagerTest, AFetchedServiceIsCachedAndAnEmptyListEmptiesTheCache) {
  // The miss is checked first, so that the later hit can only come from the fetch.
  EXPECT_EQ(services_->fetchServiceFromCacheByServiceID("s1"), nullptr);
  Reply("GET", "/api/services/s1", {{"code", 200}, {"data", ServiceJson("s1")}});
  BXCOutcome outcome;
  const auto fetched = Get("s1", &outcome);
  EXPECT_EQ(outcome.successes, 1) << outcome.error.localizedDescription;
  ASSERT_NE(fetched, nullptr);
  const auto cached = services_->fetchServiceFromCacheByServiceID("s1");
  ASSERT_NE(cached, nullptr);
  for (const auto& service : {fetched, cached}) {
    EXPECT_EQ(service->serviceID(), "s1");
    EXPECT_EQ(service->displayName(), "Service s1");
    EXPECT_EQ(service->avatarURL(), "s1.png");
  }

  // A successful list replaces the cached set. With no entries in the reply, s1 has to disappear
  // although it was fetched a moment ago.
  Reply("GET", "/api/services/existing/lite", {{"code", 200}, {"data", Json::array()}});
  const auto listed = RunFor<BXCServiceManager::Services>(
      [&](auto success, auto failure) { services_->listServices(success, failure); }, &outcome);
  EXPECT_EQ(outcome.successes, 1) << outcome.error.localizedDescription;
  EXPECT_TRUE(listed.empty());
  EXPECT_EQ(services_->fetchServiceFromCacheByServiceID("s1"), nullptr);
}

TEST_F(BXCServiceManagerTest, ListingKeepsTheServersOrderAndFailuresLeaveTheCache) {
  // The reply has s2 before s1, so sorting by id anywhere on the way would be noticed.
  Reply("GET", "/api/services/existing/lite",
        {{"code", 200}, {"data", {ServiceJson("s2"), ServiceJson("s1")}}});
  const auto listed = RunFor<BXCServiceManager::Services>(
      [&](auto success, auto failure) { services_->listServices(success, failure); });
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]->serviceID(), "s2");
  EXPECT_EQ(listed[1]->serviceID(), "s1");

  // The failed listing must leave the cache as the first one filled it, so s2 can still be read
  // afterwards.
  Reply("GET", "/api/services/existing/lite", {{"code", 404}});
  BXCOutcome outcome;
  RunFor<BXCServiceManager::Services>(
      [&](auto success, auto failure) { services_->listServices(success, failure); }, &outcome);
  EXPECT_EQ(outcome.failures, 1);
  EXPECT_EQ(outcome.error, kNotFound);
  EXPECT_NE(services_->fetchServiceFromCacheByServiceID("s2"), nullptr);
}

TEST_F(BXCServiceManagerTest, AReplacedFrontFailsWithNotFoundAndReadsEmpty) {
  Reply("GET", "/api/services/s1", {{"code", 200}, {"data", ServiceJson("s1")}});
  BXCOutcome outcome;
  ASSERT_NE(Get("s1", &outcome), nullptr);
  // Holding the old front keeps the object alive after its director is replaced. It also means the
  // new front cannot reuse its address, so comparing the two pointers is meaningful.
  const std::shared_ptr<BXCServiceManager> old_front = services_;
  director_ = SignIn("u1");
  services_ = BXCServiceManager::defaultManager();
  ASSERT_NE(services_, old_front);
  RunFor<std::shared_ptr<BXCService>>(
      [&](auto success, auto failure) { old_front->getServiceByServiceID("s1", success, failure); },
      &outcome);
  EXPECT_EQ(outcome.failures, 1);
  EXPECT_EQ(outcome.error, kNotFound);
  EXPECT_EQ(old_front->fetchServiceFromCacheByServiceID("s1"), nullptr);
  // The new front still finds s1, so the null from the old front comes from its being replaced and
  // not from a lost cache entry.
  EXPECT_NE(services_->fetchServiceFromCacheByServiceID("s1"), nullptr);
}

}  // namespace
}  // namespace brixo::test
