/*
 * Checks how the starred-item calls of WebApi read replies and build requests. Each test signs in,
 * scripts a reply for a method and path, and runs the call through Await, which gives the
 * completion's arguments back as a tuple. The recorded request is then looked up to check its
 * address, body and signature.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/chat/star.h"
#include "tests/core/api/web_api_await.h"
#include "tests/core/api/web_api_fixture.h"

namespace brixo::test {
namespace {

using StarredItems = Completed<WebApi::StarredItemsCompletion>::Values;

StarredItems GetStarredItems() {
  return Await<WebApi::StarredItemsCompletion>(
      [](auto done) { WebApi::Api()->GetStarredItems(1, 20, done); });
}

TEST_F(WebApiTest, StarredItemsComeWithTheirTotal) {
  SignIn();
  Reply("GET", "/api/favorites",
        {{"code", 200},
         {"data",
          {{"favorites", {{{"_id", "s1"}, {"type", 1}}, {{"_id", "s2"}, {"type", 2}}}},
           {"total", 41}}}});
  auto [ok, error, stars, total] = GetStarredItems();
  EXPECT_TRUE(ok) << error;
  ASSERT_EQ(stars.size(), 2u);
  EXPECT_EQ(stars[0]->id(), "s1");
  EXPECT_EQ(stars[1]->type(), Star::kEntity);
  EXPECT_EQ(total, 41);
  EXPECT_TRUE(json::Bool(RequestEvent("GET", "/api/favorites?page=1&size=20"), "signature_ok"));

  // A success without a list still passes its total on, here 3 with no stars. The refused reply
  // holds one star and a total of 1, yet neither may arrive: the list is empty and the total is
  // -1.
  const struct {
    Json reply;
    bool ok;
    int32_t total;
  } cases[] = {
      {{{"code", 200}, {"data", {{"favorites", Json::array()}, {"total", 0}}}}, true, 0},
      {{{"code", 200}, {"data", {{"total", 3}}}}, true, 3},
      {{{"code", 404}, {"data", {{"favorites", {{{"_id", "s1"}}}}, {"total", 1}}}}, false, -1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.reply.dump());
    Reply("GET", "/api/favorites", test.reply);
    std::tie(ok, error, stars, total) = GetStarredItems();
    EXPECT_EQ(ok, test.ok);
    EXPECT_TRUE(stars.empty());
    EXPECT_EQ(total, test.total);
  }
  // Fails by HTTP status instead of reply code, and must end in the same -1.
  Route("GET", "/api/favorites", {{"status", 500}});
  std::tie(ok, error, stars, total) = GetStarredItems();
  EXPECT_FALSE(ok);
  EXPECT_EQ(total, -1);
}

TEST_F(WebApiTest, StarringAndUnstarringAddressTheirItems) {
  SignIn();
  Reply("POST", "/api/favorite", {{"code", 200}});
  // The id s/1?x has to stay one path segment, so / becomes %2F and ? becomes %3F. Unescaped, it
  // would split the path and start a query.
  Reply("DELETE", "/api/favorites/s%2F1%3Fx", {{"code", 200}});
  Reply("DELETE", "/api/messages/m1/unstar", {{"code", 200}});
  const auto succeeds = [](const std::function<void(WebApiCompletion)>& start) {
    const auto [ok, error] = Await<WebApiCompletion>(start);
    EXPECT_TRUE(ok) << error;
  };
  succeeds([](auto done) { WebApi::Api()->PostToStarItem(Star::kEntity, "f1", done); });
  const Json star = RequestEvent("POST", "/api/favorite");
  // Compared as text, so key order and spacing count too; Star::kEntity is sent as the number 2.
  EXPECT_EQ(json::Text(star, "body"), R"({"ref_id": "f1", "ref_type": 2})");
  EXPECT_TRUE(json::Bool(star, "signature_ok"));

  succeeds([](auto done) { WebApi::Api()->DeleteStarredItem("s/1?x", done); });
  EXPECT_TRUE(json::Bool(RequestEvent("DELETE", "/api/favorites/s%2F1%3Fx"), "signature_ok"));
  succeeds([](auto done) { WebApi::Api()->DeleteStarredMessage("m1", done); });
  EXPECT_TRUE(json::Bool(RequestEvent("DELETE", "/api/messages/m1/unstar"), "signature_ok"));

  Reply("DELETE", "/api/messages/m1/unstar", {{"code", 1005}});
  const auto [ok, error] =
      Await<WebApiCompletion>([](auto done) { WebApi::Api()->DeleteStarredMessage("m1", done); });
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, "PERMISSION_DENIED");
}

}  // namespace
}  // namespace brixo::test
