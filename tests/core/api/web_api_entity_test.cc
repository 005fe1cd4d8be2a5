/*
 * Checks the web API's file operations: listing, fetching, commenting, announcing an upload,
 * deleting and sharing. Each test sets the service's replies, runs the operations through Await,
 * and compares the values that come back. Where a request is checked, its path, query order and
 * body must match as exact text. Replies with missing, mistyped or refused data show what a caller
 * then gets.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/entity/entity.h"
#include "tests/core/api/web_api_await.h"
#include "tests/core/api/web_api_fixture.h"

namespace brixo::test {
namespace {

constexpr char kEntitiesPath[] = "/api/mobile/entities/lite";

using EntityList = Completed<WebApi::EntitiesCompletion>::Values;

// Asks for the first page of 20 with no limit on type or creator, which goes out as type=0, an
// empty created_by, page=1 and size=20. The result holds success, error, entities and total, in
// that order.
EntityList GetEntities() {
  return Await<WebApi::EntitiesCompletion>(
      [](auto done) { WebApi::Api()->GetEntities("", Entity::kAny, 1, 20, done); });
}

TEST_F(WebApiTest, FileListsSendTheirQueriesInOrder) {
  SignIn();
  // Set for the path without a query, so this one reply serves all three requests of the test.
  Reply("GET", kEntitiesPath,
        {{"code", 200},
         {"data", {{"entities", {{{"_id", "e1"}, {"type", 5}}, {{"_id", "e2"}}}}, {"total", 9}}}});
  auto [ok, error, entities, total] = GetEntities();
  EXPECT_TRUE(ok) << error;
  ASSERT_EQ(entities.size(), 2u);
  EXPECT_EQ(entities[0]->id(), "e1");
  EXPECT_EQ(entities[0]->type(), Entity::Type{5});
  EXPECT_EQ(total, 9);
  ExpectSent(RequestEvent("GET", std::string(kEntitiesPath) + "?type=0&created_by=&page=1&size=20"),
             "");

  std::tie(ok, error, entities, total) = Await<WebApi::EntitiesCompletion>([](auto done) {
    WebApi::Api()->GetEntitiesByChannelId("c1", ChannelType::kIM, Entity::Type{5}, "", 3, 20, done);
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(entities.size(), 2u);
  // Listing by channel adds ref_type and ref_id at the end of the same query. kIM is sent as 2
  // and, in the next request, kChannel as 1.
  ExpectSent(RequestEvent("GET", std::string(kEntitiesPath) +
                                     "?type=5&created_by=&page=3&size=20&ref_type=2&ref_id=c1"),
             "");

  // Only the request matters here. Escaping keeps an '&' in a value from splitting the query: "a&b
  // c" becomes a%26b%20c and "u/1" becomes u%2F1, while the page of -1 goes out as given.
  Await<WebApi::EntitiesCompletion>([](auto done) {
    WebApi::Api()->GetEntitiesByChannelId("a&b c", ChannelType::kChannel, Entity::Type{6}, "u/1",
                                          -1, 20, done);
  });
  ExpectSent(RequestEvent("GET", std::string(kEntitiesPath) +
                                     "?type=6&created_by=u%2F1&page=-1&size=20&ref_type=1"
                                     "&ref_id=a%26b%20c"),
             "");
}

TEST_F(WebApiTest, FileListFailuresAndEmptyReplies) {
  SignIn();
  // All cases end with an empty list. The total is read apart from the entities, so it can be 4
  // without any; when missing it is 0. On failure it is -1, although that reply says 1.
  const struct {
    Json reply;
    bool ok;
    const char* error;
    int32_t total;
  } cases[] = {
      {{{"code", 200}, {"data", {{"total", 4}}}}, true, "", 4},
      {{{"code", 200}}, true, "", 0},
      {{{"code", 200}, {"data", {{"entities", "e1"}}}}, true, "", 0},
      {{{"code", 404}, {"data", {{"entities", {{{"_id", "e1"}}}}, {"total", 1}}}},
       false,
       "NOT_FOUND",
       -1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.reply.dump());
    Reply("GET", kEntitiesPath, test.reply);
    const auto [ok, error, entities, total] = GetEntities();
    EXPECT_EQ(ok, test.ok);
    EXPECT_EQ(error, test.error);
    EXPECT_TRUE(entities.empty());
    EXPECT_EQ(total, test.total);
  }
}

TEST_F(WebApiTest, FileIsFetchedEvenFromAnEmptyReply) {
  SignIn();
  const auto fetch = [](const std::string& id) {
    return Await<WebApi::EntityCompletion>(
        [&id](auto done) { WebApi::Api()->GetEntityById(id, done); });
  };
  // The slash in the id is escaped as %2F, which keeps "e/1" a single part of the path.
  Reply("GET", "/api/entities/e%2F1",
        {{"code", 200}, {"data", {{"_id", "e/1"}, {"name", "plan.pdf"}}}});
  auto [ok, error, entity] = fetch("e/1");
  EXPECT_TRUE(ok) << error;
  ASSERT_NE(entity, nullptr);
  EXPECT_EQ(entity->name(), "plan.pdf");
  ExpectSent(RequestEvent("GET", "/api/entities/e%2F1"), "");

  // Null data still brings an entity, with empty fields; a null pointer comes only with the
  // failure further down.
  Reply("GET", "/api/entities/e2", {{"code", 200}, {"data", nullptr}});
  std::tie(ok, error, entity) = fetch("e2");
  EXPECT_TRUE(ok);
  ASSERT_NE(entity, nullptr);
  EXPECT_EQ(entity->id() + entity->name(), "");

  Route("GET", "/api/entities/e2", {{"raw", "not json"}});
  std::tie(ok, error, entity) = fetch("e2");
  EXPECT_FALSE(ok);
  // Text that isn't JSON carries no code, and the error names 0 in its place.
  EXPECT_EQ(error, "UNKNOWN ERROR 0");
  EXPECT_EQ(entity, nullptr);
}

TEST_F(WebApiTest, FileChangesSendTheirBodies) {
  SignIn();
  // The comment below is posted with an empty file id, which leaves two slashes in a row in the
  // path.
  Reply("POST", "/api/entities//comment", {{"code", 200}});
  Reply("POST", "/api/entities/file", {{"code", 200}});
  Reply("DELETE", "/api/entities/e1", {{"code", 200}});

  ExpectSucceeds([](auto done) { WebApi::Api()->PostCommentForEntity("nice \"one\"", "", done); });
  ExpectSent(RequestEvent("POST", "/api/entities//comment"),
             R"({"content": "nice \"one\"", "format": 1, "type": 1})");

  ExpectSucceeds([](auto done) {
    WebApi::Api()->PostUploadedEntityInfo("c1", ChannelType::kIM, "Plan", "pdf", 5000000000LL,
                                          "/2024/plan.pdf", done);
  });
  // The size goes out as text, with a value too large for 32 bits to show that it isn't cut. The
  // call passes no thumbnail, so the body carries "no thumb" and zero for width and height.
  ExpectSent(RequestEvent("POST", "/api/entities/file"),
             R"({"ext": "pdf", "path": "/2024/plan.pdf", "ref_id": "c1", "ref_type": 2, )"
             R"("size": "5000000000", "thumb_height": 0, "thumb_width": 0, )"
             R"("thumbnail": "no thumb", "title": "Plan"})");

  ExpectSucceeds([](auto done) { WebApi::Api()->DeleteEntity("e1", done); });
  ExpectSent(RequestEvent("DELETE", "/api/entities/e1"), "");
}

TEST_F(WebApiTest, ShareGoesOutAsPutSignedForPost) {
  SignIn();
  const std::string path = "/api/entities/e1/share";
  const auto share = [] {
    return Await<WebApiCompletion>(
        [](auto done) { WebApi::Api()->PutSharedEntity("e1", "u2", ChannelType::kIM, done); });
  };
  // `sign_method` makes the service check the signature as one for POST although the request is a
  // PUT. ExpectSent below then confirms that this signature was accepted.
  Route("PUT", path, {{"sign_method", "POST"}, {"body", {{"code", 200}, {"data", true}}}});
  auto [ok, error] = share();
  EXPECT_TRUE(ok) << error;
  EXPECT_EQ(error, "");
  ExpectSent(RequestEvent("PUT", path), R"({"ref_id": "u2", "ref_type": 2})");

  // Only a JSON true in the data means shared. False, the number 1, the text "true" and missing
  // data all end in "Share Failed" despite code 200.
  for (const Json& reply : {Json{{"code", 200}, {"data", false}}, Json{{"code", 200}, {"data", 1}},
                            Json{{"code", 200}, {"data", "true"}}, Json{{"code", 200}}}) {
    SCOPED_TRACE(reply.dump());
    Route("PUT", path, {{"body", reply}});
    std::tie(ok, error) = share();
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, "Share Failed");
  }
  // The code is weighed before the data: a true here doesn't help, and the error comes from code
  // 1005.
  Route("PUT", path, {{"body", {{"code", 1005}, {"data", true}}}});
  std::tie(ok, error) = share();
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, "PERMISSION_DENIED");
}

}  // namespace
}  // namespace brixo::test
