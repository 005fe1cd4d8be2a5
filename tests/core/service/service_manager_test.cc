/*
 * Drives ServiceManager against scripted replies and checks both what its callbacks report and
 * what is left in the cache table. Most tests first fill the table with CacheOld, then run a call
 * to its completion and compare the rows through Cached. The timestamp stored with the table is
 * checked too, against a clock that the fixture controls.
 */
#include "core/service/service_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/utils/clock.h"
#include "tests/core/api/web_api_fixture.h"

namespace brixo::test {
namespace {

constexpr char kListPath[] = "/api/services/existing/lite";
// The quote would close an SQL string literal and the rest would run as a statement if the id were
// pasted into the query text.
constexpr char kHostileId[] = "s'; DROP TABLE services; --";

Json ServiceJson(const std::string& id, const std::string& name) {
  return {{"service_id", id}, {"display_name", name}, {"avatar", id + ".png"}};
}

class ServiceManagerTest : public WebApiTest {
 protected:
  void SetUp() override {
    WebApiTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be asked for
    // here before signing in.
    if (HasFatalFailure()) return;
    SignIn();
    // Reads the member at each call, so a test moves time by assigning now_seconds_. As it
    // captures this, TearDown removes it before the fixture goes away.
    Clock::SetSource([this] { return now_seconds_ * 1000; });
  }
  void TearDown() override {
    Clock::SetSource({});
    WebApiTest::TearDown();
  }

  static ServiceManager* services() { return ServiceManager::DefaultManager(); }

  // The cached services as "id|name|avatar", in table order.
  static std::vector<std::string> Cached() {
    std::vector<std::string> rows;
    for (const auto& service : services()->FetchServicesFromCache()) {
      rows.push_back(service->id() + "|" + service->display_name() + "|" + service->avatar());
    }
    return rows;
  }

  // Runs GetServices to its one completion; the reported ids, or "failed: error".
  std::vector<std::string> List() {
    // The callback writes to these locals by reference, so it has to be finished before List
    // returns. The counter would also reveal a second completion.
    int calls = 0;
    std::vector<std::string> reported;
    services()->GetServices(
        [&](bool ok, const std::string& error, ServiceManager::Services listed) {
          ++calls;
          if (!ok) reported.push_back("failed: " + error);
          // Runs after a failure as well, so services handed over together with an error would
          // show up in the result.
          for (const auto& service : listed) reported.push_back(service->id());
        });
    EXPECT_TRUE(CompletedOnce(calls));
    return reported;
  }

  // "old" does not occur in the replies and "a" occurs there with other values, which tells
  // replacing the table apart from merging into it. Stamp 5 cannot be mistaken for the clock's
  // 1000.
  static void CacheOld() {
    ServiceManager::Services old;
    old.push_back(std::make_unique<Service>("old", "old.png", "Old"));
    old.push_back(std::make_unique<Service>("a", "stale.png", "Stale"));
    services()->SaveServicesToCache(old, 5);
  }

  int64_t now_seconds_ = 1000;
};

TEST_F(ServiceManagerTest, AListReplacesTheTableStampedWhenTheAnswerArrives) {
  CacheOld();
  Route("GET", kListPath,
        {{"hold", true},
         {"body", {{"code", 200}, {"data", {ServiceJson("a", "A"), ServiceJson("b", "B")}}}}});
  int calls = 0;
  services()->GetServices([&](bool ok, const std::string& error, ServiceManager::Services listed) {
    ++calls;
    EXPECT_TRUE(ok) << error;
    EXPECT_EQ(listed.size(), 2u);
  });
  WaitHeld();
  // The reply is held back while the clock goes from 1000 to 2000. The stamp 2000 below proves
  // that time is taken on arrival, not when the request is sent.
  now_seconds_ = 2000;
  Release("GET", kListPath);
  ASSERT_TRUE(CompletedOnce(calls));
  EXPECT_EQ(Cached(), (std::vector<std::string>{"a|A|a.png", "b|B|b.png"}));
  EXPECT_EQ(services()->LastTimestamp(), 2000);

  // An empty list is a valid answer and clears the table, unlike a failure.
  Reply("GET", kListPath, {{"code", 200}, {"data", Json::array()}});
  EXPECT_TRUE(List().empty());
  EXPECT_TRUE(Cached().empty());
}

TEST_F(ServiceManagerTest, AFailedListKeepsTheTable) {
  CacheOld();
  Reply("GET", kListPath, {{"code", 404}});
  EXPECT_EQ(List(), std::vector<std::string>{"failed: NOT_FOUND"});
  RefuseConnections();
  const std::vector<std::string> refused = List();
  ASSERT_EQ(refused.size(), 1u);
  // The wording of a connection error is left open; it only must not be empty.
  EXPECT_NE(refused[0], "failed: ");
  EXPECT_EQ(Cached(), (std::vector<std::string>{"old|Old|old.png", "a|Stale|stale.png"}));
  EXPECT_EQ(services()->LastTimestamp(), 5);
}

TEST_F(ServiceManagerTest, ASingleFetchReplacesOneRow) {
  CacheOld();
  const auto fetch = [](const std::string& id) {
    int calls = 0;
    std::string reported;
    services()->GetServiceByServiceId(
        id, [&](bool ok, const std::string& error, std::unique_ptr<Service> service) {
          ++calls;
          reported = ok && service ? service->display_name() : "failed: " + error;
        });
    EXPECT_TRUE(CompletedOnce(calls)) << id;
    return reported;
  };
  Reply("GET", "/api/services/a", {{"code", 200}, {"data", ServiceJson("a", "A")}});
  EXPECT_EQ(fetch("a"), "A");
  // The row keeps its place and "old" stays, so just one row was replaced. The stamp still moves
  // from 5 to the current 1000.
  EXPECT_EQ(Cached(), (std::vector<std::string>{"old|Old|old.png", "a|A|a.png"}));
  EXPECT_EQ(services()->LastTimestamp(), 1000);

  Reply("GET", "/api/services/gone", {{"code", 404}});
  EXPECT_EQ(fetch("gone"), "failed: NOT_FOUND");
  EXPECT_EQ(Cached().size(), 2u);
  EXPECT_EQ(services()->FetchServiceFromCacheByServiceId("gone"), nullptr);
}

TEST_F(ServiceManagerTest, HostileIdsStayData) {
  CacheOld();
  const Service hostile(kHostileId, "h.png", "H");
  EXPECT_TRUE(services()->InsertServiceIntoCache(hostile, 6));
  // Inserting an existing id succeeds but keeps the first row, so the name remains "H". Changing a
  // row takes UpdateServiceInCache.
  EXPECT_TRUE(services()->InsertServiceIntoCache(Service(kHostileId, "x.png", "X"), 7));
  ASSERT_NE(services()->FetchServiceFromCacheByServiceId(kHostileId), nullptr);
  EXPECT_EQ(services()->FetchServiceFromCacheByServiceId(kHostileId)->display_name(), "H");
  EXPECT_TRUE(services()->UpdateServiceInCache(Service(kHostileId, "y.png", "Y"), 8));
  EXPECT_EQ(services()->FetchServiceFromCacheByServiceId(kHostileId)->avatar(), "y.png");
  EXPECT_TRUE(services()->DeleteServiceInCache(kHostileId, 9));
  // The two rows of CacheOld are left, so the delete hit only the row with this id and the table
  // still exists.
  EXPECT_EQ(Cached().size(), 2u);
  EXPECT_EQ(services()->LastTimestamp(), 9);
  EXPECT_TRUE(services()->DeleteAllServicesFromCache(10));
  EXPECT_TRUE(Cached().empty());
}

}  // namespace
}  // namespace brixo::test
