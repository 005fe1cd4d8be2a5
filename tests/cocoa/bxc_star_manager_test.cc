/*
 * Runs the star manager of a signed-in session against canned web replies and checks both the
 * callbacks and the requests that went out. The fixture signs in as u1 and keeps the director and
 * its star manager; a test registers a reply, makes the call through Run, then compares the
 * outcome with the recorded request. The last test signs in a second time and shows that fronts
 * kept from the first session are cut off.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cocoa/BXCEntityManager.h"
#include "cocoa/BXCStar.h"
#include "cocoa/BXCStarManager.h"
#include "cocoa/Chat/BXCMessage.h"
#include "cocoa/Utils/BXCUtils.h"
#include "tests/cocoa/bxc_session_fixture.h"

namespace brixo::test {
namespace {

using Stars = BXCStarManager::Stars;

class BXCStarManagerTest : public BXCSessionTest {
 protected:
  void SetUp() override {
    BXCSessionTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it has to be looked
    // for here before signing in.
    if (HasFatalFailure()) return;
    director_ = SignIn("u1");
    ASSERT_NE(director_, nullptr);
    stars_ = BXCStarManager::sharedManager();
    ASSERT_NE(stars_, nullptr);
  }

  // Lets go of the fronts before the base class takes the session down, so the fixture's own
  // pointers don't keep them alive through it.
  void TearDown() override {
    stars_.reset();
    director_.reset();
    BXCSessionTest::TearDown();
  }

  // Fetches one page and returns its stars, with the callback counts in `outcome`. The list is
  // copied out before `success` is told, and it stays empty if the request fails.
  Stars Page(uint64_t page, uint64_t size, BXCOutcome* outcome) {
    Stars stars;
    *outcome = Run<Stars>([&](auto success, auto failure) {
      stars_->getStarredItemsWithPage(
          page, size,
          [&stars, success](Stars got) {
            stars = got;
            success(std::move(got));
          },
          failure);
    });
    return stars;
  }

  std::shared_ptr<BXCDirector> director_;
  std::shared_ptr<BXCStarManager> stars_;
};

TEST_F(BXCStarManagerTest, StarsKeepTheServersOrderAndOnlyMessagesBecomeMessages) {
  // One message serves two favourites, so the stars can be told apart by their own ids but not by
  // their message.
  const Json message = {{"_id", "m1"}, {"text", "hi"}, {"to", {{"id", "c1"}, {"type", 1}}}};
  Reply("GET", "/api/favorites",
        {{"code", 200},
         {"data",
          {{"total", 9},
           {"favorites",
            {{{"_id", "s3"}, {"type", 1}, {"reference", message}},
             {{"_id", "s1"}, {"type", 2}, {"reference", {{"_id", "e1"}}}},
             {{"_id", "s2"}, {"type", 1}, {"reference", message}}}}}}});
  BXCOutcome outcome;
  // The reply claims a total of 9 but carries three entries; the result follows the entries, in
  // the order s3, s1, s2 rather than sorted by id.
  const Stars stars = Page(2, 3, &outcome);
  EXPECT_EQ(outcome.successes, 1);
  EXPECT_EQ(json::Text(RequestEvent("GET", "/api/favorites?page=2&size=3"), "method"), "GET");
  std::vector<std::string> ids;
  for (const auto& star : stars) ids.push_back(star->starID());
  EXPECT_EQ(ids, (std::vector<std::string>{"s3", "s1", "s2"}));
  ASSERT_NE(stars[0]->toMessage(), nullptr);
  EXPECT_EQ(stars[0]->toMessage()->messageID(), "m1");
  // This entry has type 2, so its reference is not turned into a message, unlike the type 1
  // entries around it.
  EXPECT_EQ(stars[1]->toMessage(), nullptr);

  Reply("GET", "/api/favorites", {{"code", 200}, {"data", {{"total", 0}, {"favorites", {}}}}});
  EXPECT_TRUE(Page(1, 20, &outcome).empty());
  EXPECT_EQ(outcome.successes, 1);
}

TEST_F(BXCStarManagerTest, StarringSendsTheMessageAndRefusalsCarryTheReplyText) {
  Reply("POST", "/api/favorite", {{"code", 200}});
  BXCOutcome outcome = Run([&](auto success, auto failure) {
    stars_->starMessageWithChannelID("c1", "m1", success, failure);
  });
  EXPECT_EQ(outcome.successes, 1);
  // The channel id "c1" is not part of the body: the message id and reference type 1 are all that
  // is sent. Parsing first makes the comparison independent of key order.
  EXPECT_EQ(json::ParseOrNull(json::Text(RequestEvent("POST", "/api/favorite"), "body")),
            (Json{{"ref_id", "m1"}, {"ref_type", 1}}));

  Reply("DELETE", "/api/favorites/s1", {{"code", 404}});
  outcome = Run(
      [&](auto success, auto failure) { stars_->unstarMessageWithStarID("s1", success, failure); });
  EXPECT_EQ(outcome.failures, 1);
  // The reply's 404 appears as the text NOT_FOUND, while the error's own code is 200.
  EXPECT_EQ(outcome.error, (BXCError{BXC_OS_STATUS_ERROR_DOMAIN, 200, "NOT_FOUND"}));

  Reply("DELETE", "/api/messages/m1/unstar", {{"code", 200}});
  outcome = Run([&](auto success, auto failure) {
    stars_->unstarMessageWithChannelID("c1", "m1", success, failure);
  });
  EXPECT_EQ(outcome.successes, 1);
}

TEST_F(BXCStarManagerTest, ANewSignInBringsNewFrontsAndRetiresTheOldOnes) {
  // Held across the second sign-in so that calls on a replaced front can be tried afterwards.
  const std::shared_ptr<BXCEntityManager> oldFiles = BXCEntityManager::sharedManager();
  ASSERT_EQ(oldFiles, director_->entityManager());
  ASSERT_EQ(stars_, director_->starManager());

  const std::shared_ptr<BXCDirector> second = SignIn("u2");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(BXCStarManager::sharedManager(), second->starManager());
  EXPECT_NE(BXCStarManager::sharedManager(), stars_);
  EXPECT_EQ(BXCEntityManager::sharedManager(), second->entityManager());

  // Counted before the late calls; the same count at the end proves that they failed without
  // sending a request.
  const size_t requests = RequestEvents().size();
  const BXCError notFound{BXC_OS_STATUS_ERROR_DOMAIN, 200, "NOT_FOUND"};
  BXCOutcome outcome = Run<Stars>([&](auto success, auto failure) {
    stars_->getStarredItemsWithPage(1, 20, success, failure);
  });
  EXPECT_EQ(outcome.error, notFound);
  outcome = Run(
      [&](auto success, auto failure) { oldFiles->postComment("late", "e1", success, failure); });
  EXPECT_EQ(outcome.error, notFound);
  // The refused comment must not be left in the local cache either.
  EXPECT_TRUE(oldFiles->fetchLocalCommentsFromCacheByEntityID("e1").empty());
  EXPECT_EQ(RequestEvents().size(), requests);
}

}  // namespace
}  // namespace brixo::test
