/*
 * Runs the operations of the channel, chat, direct message, file, user and call managers against a
 * scripted service, and checks the request each one sends and how it completes. A test lists its
 * operations as rows, and one shared routine in the fixture plays every row twice, first with an
 * accepting and then with a refusing reply. The managers act for the signed-in user, so the
 * fixture signs in before a test asks for its manager. Adding an operation normally means adding a
 * row.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cocoa/BXCCallManager.h"
#include "cocoa/BXCChannelManager.h"
#include "cocoa/BXCEntityManager.h"
#include "cocoa/BXCIMManager.h"
#include "cocoa/BXCUserManager.h"
#include "cocoa/Chat/BXCChatManager.h"
#include "cocoa/Utils/BXCUtils.h"
#include "tests/cocoa/bxc_session_fixture.h"

namespace brixo::test {
namespace {

// One front operation the app calls, started with plain callbacks, and the
// request the core sends for it: method, target and (unless empty) body.
struct Operation {
  const char* name;
  // Called twice per row, so it must be repeatable and must bring back any state that the first,
  // accepted run uses up.
  std::function<void(BXCSuccessBlock, BXCFailureBlock)> start;
  const char* method;
  std::string target;
  // Left empty, the body goes unchecked, as in the rows for the avatar and the voice upload.
  std::string body = "";
  // The "data" of the accepting reply.
  Json data = nullptr;
};

// Success callbacks that take values, as plain ones.
template <typename Block>
Block Ignoring(BXCSuccessBlock success) {
  // The generic lambda accepts whatever values the wanted block type passes and drops them, so
  // rows whose callbacks carry a page, a user or a key can still be counted as plain successes.
  // The values themselves are not checked in this suite.
  return [success](auto&&...) { success(); };
}

// Holds the director of the signed-in user for the length of a test and supplies the routine that
// plays the rows.
class BXCFrontOperationsTest : public BXCSessionTest {
 protected:
  void SetUp() override {
    BXCSessionTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be looked
    // for here before signing in.
    if (HasFatalFailure()) return;
    director_ = SignIn("u1");
    ASSERT_NE(director_, nullptr);
  }

  void TearDown() override {
    // Gives up this fixture's hold on the director before the base class takes the session down.
    director_.reset();
    BXCSessionTest::TearDown();
  }

  // Every operation sends its request and completes once: with success when
  // the server accepts, with failure (status domain, code 200, the core's
  // text) when it refuses.
  void ExpectEachSendsAndCompletesOnce(const std::vector<Operation>& operations) {
    for (const Operation& operation : operations) {
      SCOPED_TRACE(operation.name);
      // Replies are registered by path alone, while the request is looked up by its full target
      // further down. For "/api/messages?ref_id=c1" the path is "/api/messages"; without a
      // question mark, find gives npos and substr keeps the whole target.
      const std::string path = operation.target.substr(0, operation.target.find('?'));
      for (const bool accepted : {true, false}) {
        SCOPED_TRACE(accepted ? "accepted" : "refused");
        // The reply has to be in place before the operation starts. A refusal is a body with code
        // 1005 and no data.
        Reply(operation.method, path,
              accepted ? Json{{"code", 200}, {"data", operation.data}} : Json{{"code", 1005}});
        const BXCOutcome outcome = Run(operation.start);
        // Exact counts catch a callback that fires twice as well as one that never fires; the
        // error text is printed to explain an unexpected failure.
        EXPECT_EQ(outcome.successes, accepted ? 1 : 0) << outcome.error.localizedDescription;
        EXPECT_EQ(outcome.failures, accepted ? 0 : 1);
        if (!accepted) {
          EXPECT_EQ(outcome.error.domain, BXC_OS_STATUS_ERROR_DOMAIN);
          EXPECT_EQ(outcome.error.code, 200);
          // The 1005 of the reply does not become the error's code, so the text must at least say
          // something.
          EXPECT_NE(outcome.error.localizedDescription, "");
        }
        // Searching by the full target also checks the query string: its parameters, their order
        // and their escaping.
        const Json request = RequestEvent(operation.method, operation.target);
        if (!operation.body.empty()) {
          // Bodies are compared as text, not as parsed JSON, so key order and spacing count. The
          // expected bodies therefore list their keys alphabetically, with a space after each
          // colon and comma.
          EXPECT_EQ(json::Text(request, "body"), operation.body);
        }
      }
    }
  }

  std::shared_ptr<BXCDirector> director_;
};

TEST_F(BXCFrontOperationsTest, ChannelsFront) {
  const auto f = BXCChannelManager::defaultManager();
  ASSERT_NE(f, nullptr);
  // The id "c/1" in the delete row must reach the service as "c%2F1"; an unescaped slash would
  // split it into two path segments. Groups share the channel routes, so enabling group g1 is a
  // PUT on "/api/channels/g1/active".
  ExpectEachSendsAndCompletesOnce({
      {"leave", [f](auto s, auto e) { f->leaveChannelByChannelID("c1", s, e); }, "PUT",
       "/api/channels/c1/leave"},
      {"archive", [f](auto s, auto e) { f->archiveChannelByChannelID("c1", s, e); }, "PUT",
       "/api/channels/c1/archive"},
      {"delete", [f](auto s, auto e) { f->deleteChannelByChannelID("c/1", s, e); }, "DELETE",
       "/api/channels/c%2F1"},
      {"edit", [f](auto s, auto e) { f->editChannelWithChannlID("c1", "news", "daily", s, e); },
       "PUT", "/api/channels/c1", R"({"desc": "daily", "name": "news"})"},
      {"enable group", [f](auto s, auto e) { f->enableGroupByGroupID("g1", s, e); }, "PUT",
       "/api/channels/g1/active"},
      {"disable group", [f](auto s, auto e) { f->disableGroupByGroupID("g1", s, e); }, "PUT",
       "/api/channels/g1/disable"},
      {"invite one user", [f](auto s, auto e) { f->inviteUserByUID("u2", "c1", s, e); }, "PUT",
       "/api/channels/c1/invite", R"({"uid": "u2"})"},
      {"unstar", [f](auto s, auto e) { f->unstarChannelByChannelID("c1", s, e); }, "PUT",
       "/api/channels/c1/unstar"},
  });
}

TEST_F(BXCFrontOperationsTest, ChatFront) {
  using Chat = BXCChatManager;
  const auto f = Chat::sharedManager();
  ASSERT_NE(f, nullptr);
  // A new recording's path; a sent one is renamed after its file-box id, so
  // each send writes it anew.
  const std::string recording = f->voiceMessageCachePath();
  // Both read cursor rows use the same route and differ only in the id, c1 or s7, and the time
  // passed in is not part of the target. The search row shows a space in the keyword escaped as
  // "%20". The reference type is 1 for a channel in the sync row and 2 for a direct message in the
  // last one.
  ExpectEachSendsAndCompletesOnce({
      {"sync",
       [f](auto s, auto e) {
         f->syncMessagesWithServerByChannelID("c1", BXCChannelTypeChannel, "m9", 20,
                                              Ignoring<Chat::PageBlock>(s), e);
       },
       "GET", "/api/messages?ref_id=c1&ref_type=1&latest_id=m9&size=20", "",
       Json{{"messages", Json::array()}, {"latest_id", "m9"}, {"more", 0}}},
      {"read cursor of a channel",
       [f](auto s, auto e) { f->markReadCursorForChannelOnServer("c1", 1700000000.5, s, e); },
       "PUT", "/api/messages/unread/clear?ref_id=c1"},
      {"read cursor of a session",
       [f](auto s, auto e) { f->markReadCursorForIMOnServer("s7", 1700000000.5, s, e); }, "PUT",
       "/api/messages/unread/clear?ref_id=s7"},
      {"search",
       [f](auto s, auto e) {
         f->searchMessagesByKeyword("hi there", "c1", 2, 30, Ignoring<Chat::SearchBlock>(s), e);
       },
       "GET", "/api/messages/search?keyword=hi%20there&ref_id=c1&page=2&size=30", "",
       Json{{"messages", Json::array()}, {"tokens", {"hi"}}}},
      {"mentions",
       [f](auto s, auto e) { f->mentionMessagesByPage(3, 10, Ignoring<Chat::MentionBlock>(s), e); },
       "GET", "/api/messages/mentions?page=3&size=10", "",
       Json{{"messages", Json::array()}, {"total", 0}}},
      {"voice",
       [f, recording](auto s, auto e) {
         // The unnamed stream is destroyed at the end of this statement, which closes the file, so
         // its bytes are written out before the send begins.
         std::ofstream(recording) << "#!AMR\n";
         f->sendVoiceMessageWithPath(recording, "c1", true, s, e);
       },
       "POST", "/upload/auto", "", Json{{"_id", "v1"}}},
      {"text over the web",
       [f](auto s, auto e) { f->postTextMessageViaHTTP("hi", BXCChannelTypeIM, "s7", s, e); },
       "POST", "/api/messages", R"({"message": "hi", "ref_id": "s7", "ref_type": 2})"},
  });
}

TEST_F(BXCFrontOperationsTest, DirectMessageFront) {
  const auto f = BXCIMManager::defaultManager();
  ASSERT_NE(f, nullptr);
  // Session ids go into the path, and no body is checked for either row.
  ExpectEachSendsAndCompletesOnce({
      {"active", [f](auto s, auto e) { f->activeIMWithIMID("s7", s, e); }, "PUT",
       "/api/sessions/s7/active"},
      {"unstar", [f](auto s, auto e) { f->unstarIMWithIMID("s7", s, e); }, "PUT",
       "/api/sessions/s7/unstar"},
  });
}

TEST_F(BXCFrontOperationsTest, FilesFront) {
  using Files = BXCEntityManager;
  const auto f = Files::sharedManager();
  ASSERT_NE(f, nullptr);
  // The upload row fixes the defaults sent for values the call does not take: both thumbnail sides
  // are 0 and the thumbnail is "no thumb". The size is passed as the number 12 but travels as the
  // text "12". As with channels, a slash in an id is escaped.
  ExpectEachSendsAndCompletesOnce({
      {"get", [f](auto s, auto e) { f->getEntityByID("e1", Ignoring<Files::EntityBlock>(s), e); },
       "GET", "/api/entities/e1", "", Json{{"_id", "e1"}, {"name", "a.png"}}},
      {"delete", [f](auto s, auto e) { f->deleteEntity("e/1", s, e); }, "DELETE",
       "/api/entities/e%2F1"},
      {"register an upload",
       [f](auto s, auto e) {
         f->postUploadedEntityInfoWithChannelID("c1", true, "pic", "png", 12, "box1", s, e);
       },
       "POST", "/api/entities/file",
       R"({"ext": "png", "path": "box1", "ref_id": "c1", "ref_type": 1, "size": "12", )"
       R"("thumb_height": 0, "thumb_width": 0, "thumbnail": "no thumb", "title": "pic"})"},
  });
}

TEST_F(BXCFrontOperationsTest, UsersFront) {
  using Users = BXCUserManager;
  const auto f = Users::defaultManager();
  ASSERT_NE(f, nullptr);
  // One reply serves both lookups, by team member and by user info, although they use different
  // routes.
  const Json user{{"uid", "u2"}, {"display_name", "Bea"}};
  ExpectEachSendsAndCompletesOnce({
      {"member", [f](auto s, auto e) { f->getUserByUID("u2", Ignoring<Users::UserBlock>(s), e); },
       "GET", "/api/team/members/u2", "", user},
      {"user info",
       [f](auto s, auto e) { f->getUserInfoByUserID("u2", Ignoring<Users::UserBlock>(s), e); },
       "GET", "/api/users/u2/basic", "", user},
      {"avatar",
       [f](auto s, auto e) {
         f->uploadAvatar({'P', 'N', 'G'}, "png", 3, Ignoring<Users::KeyBlock>(s), e);
       },
       "PUT", "/api/user/avatar"},
      {"menu action",
       [f](auto s, auto e) { f->performMenuActionWithServiceID("svc1", "m1", s, e); }, "POST",
       "/api/services/svc1/menu/trigger", R"({"menu_id": "m1"})"},
      {"own info", [f](auto s, auto e) { f->updateUserInfoWithDisplayName("Ann", "Dev", s, e); },
       "PUT", "/api/user/personal", R"({"display_name": "Ann", "title": "Dev"})"},
  });
}

TEST_F(BXCFrontOperationsTest, CallFront) {
  using Calls = BXCCallManager;
  const auto f = Calls::defaultManager();
  ASSERT_NE(f, nullptr);
  // Both kinds of call post to the same route and are told apart by "is_group". A call by number
  // still sends an empty "uids" list. The reply's data is a bare string here, the session id,
  // rather than an object.
  ExpectEachSendsAndCompletesOnce({
      {"by phone number",
       [f](auto s, auto e) {
         f->makeCallByPhoneNumber("+4930", Ignoring<Calls::SessionIDBlock>(s), e);
       },
       "POST", "/api/mobile/call", R"({"is_group": false, "phones": ["+4930"], "uids": []})",
       "sess1"},
      {"group",
       [f](auto s, auto e) {
         f->makeGroupCallWithUIDs({"u2", "u3"}, {"+4930"}, Ignoring<Calls::SessionIDBlock>(s), e);
       },
       "POST", "/api/mobile/call",
       R"({"is_group": true, "phones": ["+4930"], "uids": ["u2", "u3"]})", "sess2"},
      {"remove history", [f](auto s, auto e) { f->removeCallHistoryByCallID("r1", s, e); },
       "DELETE", "/api/mobile/call/records/r1"},
  });
}

}  // namespace
}  // namespace brixo::test
