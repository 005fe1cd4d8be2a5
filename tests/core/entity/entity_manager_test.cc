/*
 * Runs the entity manager's queue of local comments against scripted replies of the web service. A
 * comment is written to the cache as soon as it is posted, stays there when the post fails, and
 * leaves once a post is accepted or a resumed one is answered with not found. The clock stands at
 * second 1000, so local ids can be written out in the expectations. Replies arrive through the
 * main queue, which the tests have to run before they look at results.
 */
#include "core/entity/entity_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/network/url_encoding.h"
#include "core/utils/clock.h"
#include "support/time_scale.h"
#include "tests/core/api/web_api_fixture.h"

namespace brixo::test {
namespace {

// The quote would end an SQL text and the rest would run as statements if the id were pasted into
// a query. It also holds characters that a URL path must encode.
constexpr char kHostileId[] = "e'1; DROP TABLE localComments; --";

// Encoded as in the request target, so one path serves both to script a reply and to find the
// posts in the service's record.
std::string CommentPath(const std::string& entity_id) {
  return "/api/entities/" + PercentEncode(entity_id) + "/comment";
}

class EntityManagerTest : public WebApiTest {
 protected:
  void SetUp() override {
    WebApiTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be checked
    // before going on.
    if (HasFatalFailure()) return;
    root_ = MakeTempDir("entity");
    Restart();
    // The source gives milliseconds, while the expected ids and times are in seconds. It captures
    // the fixture, so TearDown must take it back before the fixture is gone.
    Clock::SetSource([this] { return now_seconds_ * 1000; });
  }
  void TearDown() override {
    Clock::SetSource({});
    WebApiTest::TearDown();
  }

  // A new session on the same data root.
  void Restart() { InstallTestDirector(root_)->set_token(U1Token()); }

  // Looked up at each call because Restart installs another director; a kept pointer would still
  // mean the old session's manager.
  static EntityManager* entities() { return Director::DefaultDirector()->entity_manager(); }

  // The queued local ids, in table order.
  static std::vector<std::string> Queued() {
    std::vector<std::string> ids;
    for (const auto& comment : entities()->FetchLocalCommentsFromCache()) {
      ids.push_back(comment->local_id());
    }
    return ids;
  }

  static std::pair<bool, std::string> Comment(const std::string& content,
                                              const std::string& entity_id) {
    return Run([&](auto done) { entities()->PostCommentForEntity(content, entity_id, done); });
  }

  // A resume takes no callback, so its end is seen by polling the table while the main queue runs.
  static bool QueueEmptied() {
    return MainQueue::RunUntil([] { return Queued().empty(); }, Scaled(kExpectedWait));
  }

  // The comment posts the service saw for that file.
  std::vector<Json> CommentPosts(const std::string& entity_id) {
    std::vector<Json> posts;
    for (const Json& request : RequestEvents()) {
      if (json::Text(request, "target") == CommentPath(entity_id)) posts.push_back(request);
    }
    return posts;
  }

  std::string root_;
  int64_t now_seconds_ = 1000;
};

TEST_F(EntityManagerTest, ACommentPostedOfflineIsQueuedAcrossARestartUntilAResumePostsIt) {
  RefuseConnections();
  int calls = 0;
  std::pair<bool, std::string> result;
  entities()->PostCommentForEntity("hello", "e1", [&](bool ok, const std::string& error) {
    ++calls;
    result = {ok, error};
  });
  // Checked before the main queue has run: the row is there before the outcome is known. Its id is
  // "local_", the entity "e1" and the second 1000.
  EXPECT_EQ(Queued(), std::vector<std::string>{"local_e11000"});
  ASSERT_TRUE(CompletedOnce(calls));
  EXPECT_FALSE(result.first);
  EXPECT_FALSE(result.second.empty());

  Restart();
  const auto queued = entities()->FetchLocalCommentsFromCache();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0]->content(), "hello");
  EXPECT_EQ(queued[0]->creator(), "u1");
  EXPECT_EQ(queued[0]->entity_id(), "e1");
  EXPECT_EQ(queued[0]->created_at(), 1000);

  AcceptConnections();
  Reply("POST", CommentPath("e1"), {{"code", 200}});
  entities()->ResumeLocalCommentsNetworkQueue();
  ASSERT_TRUE(QueueEmptied());
  // Lets anything still pending go out, so that a second post of the same comment would show in
  // the count below.
  MainQueue::RunUntilIdle();
  const std::vector<Json> posts = CommentPosts("e1");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(json::Text(posts[0], "body"), R"({"content": "hello", "format": 1, "type": 1})");
}

// The same 404 has two outcomes: a first post reports the error and keeps its row, while a resumed
// post removes the row.
TEST_F(EntityManagerTest, NotFoundKeepsAFirstPostAndDropsAResumedOne) {
  Reply("POST", CommentPath("gone"), {{"code", 404}});
  EXPECT_EQ(Comment("late", "gone"), std::make_pair(false, std::string("NOT_FOUND")));
  EXPECT_EQ(Queued(), std::vector<std::string>{"local_gone1000"});
  entities()->ResumeLocalCommentsNetworkQueue();
  EXPECT_TRUE(QueueEmptied());
}

TEST_F(EntityManagerTest, CommentsOfOneSecondAreAllQueuedAndIdsStayData) {
  RefuseConnections();
  EXPECT_FALSE(Comment("one", kHostileId).first);
  EXPECT_FALSE(Comment("two", kHostileId).first);
  EXPECT_FALSE(Comment("three", kHostileId).first);
  EXPECT_FALSE(Comment("other", "e2").first);
  const std::string first = std::string("local_") + kHostileId + "1000";
  std::vector<std::string> ids;
  std::vector<std::string> contents;
  for (const auto& comment : entities()->FetchLocalCommentsFromCacheByEntityId(kHostileId)) {
    ids.push_back(comment->local_id());
    contents.push_back(comment->content());
  }
  // Three comments on one entity in the same second would share an id, so the later ones get "_2"
  // and "_3" and none overwrites another.
  EXPECT_EQ(ids, (std::vector<std::string>{first, first + "_2", first + "_3"}));
  EXPECT_EQ(contents, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_TRUE(entities()->FetchLocalCommentsFromCacheByEntityId("e3").empty());

  entities()->DeleteLocalCommentFromCacheById(first + "_2");
  EXPECT_EQ(Queued(), (std::vector<std::string>{first, first + "_3", "local_e21000"}));
  entities()->DeleteAllLocalCommentsFromCache();
  EXPECT_TRUE(Queued().empty());
}

TEST_F(EntityManagerTest, AResumeSkipsACommentWhosePostIsUnderWay) {
  Route("POST", CommentPath("e1"), {{"hold", true}, {"body", {{"code", 200}}}});
  int calls = 0;
  entities()->PostCommentForEntity("once", "e1", [&](bool ok, const std::string& error) {
    ++calls;
    EXPECT_TRUE(ok) << error;
  });
  // Waits until the service has the request and is holding its reply, so both resumes meet a row
  // that is still queued but already being sent.
  WaitHeld();
  entities()->ResumeLocalCommentsNetworkQueue();
  entities()->ResumeLocalCommentsNetworkQueue();
  Release("POST", CommentPath("e1"));
  ASSERT_TRUE(CompletedOnce(calls));
  EXPECT_TRUE(Queued().empty());
  EXPECT_EQ(CommentPosts("e1").size(), 1u);
}

TEST_F(EntityManagerTest, AnEmptyQueueSendsNothing) {
  entities()->ResumeLocalCommentsNetworkQueue();
  // The listing gives the service one request to record. Had the resume sent something, the count
  // below would be more than one.
  Reply("GET", "/api/mobile/entities/lite", {{"code", 404}});
  int calls = 0;
  entities()->GetEntities(
      "", Entity::kAny, 1, 20,
      [&](bool ok, const std::string& error, WebApi::Models<Entity> listed, int32_t total) {
        ++calls;
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, "NOT_FOUND");
        EXPECT_TRUE(listed.empty());
        // A failed listing reports -1, which sets it apart from a listing with a total of 0.
        EXPECT_EQ(total, -1);
      });
  ASSERT_TRUE(CompletedOnce(calls));
  const std::vector<Json> requests = RequestEvents();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(json::Text(requests[0], "target"),
            "/api/mobile/entities/lite?type=0&created_by=&page=1&size=20");
}

}  // namespace
}  // namespace brixo::test
