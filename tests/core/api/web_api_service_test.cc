/*
 * Checks listing services and fetching a single one, each through a small lambda that makes the
 * call and waits for its result. Both are tried with full data, with data that is empty or absent,
 * and the fetch also with an error code. The results are written into the same variables again and
 * again, so each check relies on the call just before it.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/service/service.h"
#include "tests/core/api/web_api_await.h"
#include "tests/core/api/web_api_fixture.h"

namespace brixo::test {
namespace {

TEST_F(WebApiTest, ServicesAreListedAndFetchedOneByOne) {
  SignIn();
  const auto list = [] {
    return Await<WebApi::ServicesCompletion>([](auto done) { WebApi::Api()->GetServices(done); });
  };
  Reply("GET", "/api/services/existing/lite",
        {{"code", 200}, {"data", {{{"service_id", "s1"}}, {{"service_id", "s2"}}}}});
  auto [ok, error, services] = list();
  EXPECT_TRUE(ok) << error;
  ASSERT_EQ(services.size(), 2u);
  EXPECT_EQ(services[0]->id() + services[1]->id(), "s1s2");
  EXPECT_TRUE(json::Bool(RequestEvent("GET", "/api/services/existing/lite"), "signature_ok"));
  // An empty array, an empty object and null all count as a successful empty list. The variable
  // still holds two services at first, so a result that failed to replace them would show.
  for (const Json& data : {Json::array(), Json::object(), Json()}) {
    Reply("GET", "/api/services/existing/lite", {{"code", 200}, {"data", data}});
    std::tie(ok, error, services) = list();
    EXPECT_TRUE(ok);
    EXPECT_TRUE(services.empty());
  }

  const auto fetch = [](const std::string& id) {
    return Await<WebApi::ServiceCompletion>(
        [&id](auto done) { WebApi::Api()->GetServiceByServiceId(id, done); });
  };
  // The id is encoded in the path but comes back plain in the data: "rss/1" is asked for as
  // "rss%2F1".
  Reply("GET", "/api/services/rss%2F1", {{"code", 200}, {"data", {{"service_id", "rss/1"}}}});
  auto [found, found_error, service] = fetch("rss/1");
  EXPECT_TRUE(found);
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(service->id(), "rss/1");

  // With code 200 and no data the caller still gets a service, with an empty id, so a non-null
  // result alone does not prove the service is known.
  Reply("GET", "/api/services/s3", {{"code", 200}});
  std::tie(found, found_error, service) = fetch("s3");
  EXPECT_TRUE(found);
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(service->id(), "");

  // The code decides over the data: a filled service in a 404 reply still gives null.
  Reply("GET", "/api/services/s3", {{"code", 404}, {"data", {{"service_id", "s3"}}}});
  std::tie(found, found_error, service) = fetch("s3");
  EXPECT_FALSE(found);
  EXPECT_EQ(found_error, "NOT_FOUND");
  EXPECT_EQ(service, nullptr);
}

}  // namespace
}  // namespace brixo::test
