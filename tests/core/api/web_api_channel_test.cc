/*
 * Checks creating channels, inviting to them and listing them. The completions are passed
 * directly, without Await: they count their calls, and CompletedOnce must hold before a result is
 * read. The two table tests fold the completion's arguments into one text and compare it with the
 * expected outcome, so a new case is one more row.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/time_scale.h"
#include "tests/core/api/web_api_fixture.h"

namespace brixo::test {
namespace {

constexpr char kInvitePath[] = "/api/channels/c1/invite";

TEST_F(WebApiTest, CreatingAChannelSendsItsMembersAsOneText) {
  SignIn();
  const struct {
    const char* name;
    std::vector<std::string> members;
    Channel::Type type;
    Json reply;
    const char* body;
    // Reads as 1 or 0 for success, the error text, a bar, then id/name or "null" without a
    // channel. The refused case thus gives "0UNKNOWN ERROR 201|null".
    std::string outcome;
  } cases[] = {
      {"group of two",
       {"u1", "u2"},
       Channel::kPrivateGroup,
       {{"code", 200}, {"data", {{"_id", "c9"}, {"name", "n"}}}},
       R"({"default_uids": "u1,u2", "desc": "d", "name": "n", "visibility": 2})",
       "1|c9/n"},
      {"public, no members",
       {},
       Channel::kPublicChannel,
       {{"code", 200}, {"data", "not an object"}},
       R"({"default_uids": "", "desc": "d", "name": "n", "visibility": 1})",
       "1|/"},
      {"201 is no success",
       {"u2"},
       Channel::kPublicChannel,
       {{"code", 201}, {"data", {{"_id", "c9"}}}},
       R"({"default_uids": "u2", "desc": "d", "name": "n", "visibility": 1})",
       "0UNKNOWN ERROR 201|null"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Reply("POST", "/api/channel", test.reply);
    int calls = 0;
    std::string outcome;
    WebApi::Api()->PostCreateChannel(
        "n", "d", test.type, test.members,
        [&](bool success, const std::string& error, std::unique_ptr<Channel> channel) {
          ++calls;
          // Data that is no object still brings a channel, with empty id and name, which gives
          // "1|/". The null branch belongs to the failure.
          outcome = std::to_string(success) + error + "|" +
                    (channel ? channel->id() + "/" + channel->name() : "null");
        });
    // The completion holds references to this pass's `calls` and `outcome`, so it has to run
    // before they are read or go out of scope.
    ASSERT_TRUE(CompletedOnce(calls));
    EXPECT_EQ(outcome, test.outcome);
    const Json request = RequestEvent("POST", "/api/channel");
    // The visibility in the body follows the type: 2 for a private group, 1 for a public channel.
    // The members are joined with commas, and no members give an empty text.
    EXPECT_EQ(json::Text(request, "body"), test.body);
    EXPECT_TRUE(json::Bool(request, "signature_ok"));
  }
}

TEST_F(WebApiTest, InvitingAnEmptyListSendsNothingAndFailsLater) {
  SignIn();
  // The service would accept an invitation, so the failure expected below has to come from the
  // client's own check of the list.
  Reply("PUT", kInvitePath, {{"code", 200}});
  int calls = 0;
  WebApi::Api()->PutInviteToChannel("c1", std::vector<std::string>{},
                                    [&](bool success, const std::string& error) {
                                      ++calls;
                                      EXPECT_TRUE(MainQueue::IsMainThread());
                                      EXPECT_FALSE(success);
                                      EXPECT_EQ(error, "INVALID_INPUT");
                                    });
  // Still zero: even this early failure is reported through the main queue and not inside the
  // call, so callers see one order of events.
  EXPECT_EQ(calls, 0);
  ASSERT_TRUE(CompletedOnce(calls));
  // A request behind it shows the empty invitation never went out.
  WebApi::Api()->PutLeaveChannel("c1", [&](bool, const std::string&) { ++calls; });
  // The failed invitation left `calls` at 1, and the leave request brings it to 2.
  ASSERT_TRUE(MainQueue::RunUntil([&] { return calls == 2; }, Scaled(kExpectedWait)));
  // The one event is the leave request. An invitation that had gone out would make it two.
  EXPECT_EQ(RequestEvents().size(), 1u);
}

TEST_F(WebApiTest, ChannelListsAskForMineOrAllAndKeepEveryElement) {
  SignIn();
  const struct {
    const char* name;
    bool mine;
    Json reply;
    const char* target;
    std::string outcome;
  } cases[] = {
      {"mine",
       true,
       {{"code", 200}, {"data", {{{"_id", "c1"}}, 7, {{"_id", "c2"}}}}},
       "/api/channels?filter=me",
       "1|c1,,c2,"},
      {"all, data not an array",
       false,
       {{"code", 200}, {"data", {{"_id", "c1"}}}},
       "/api/channels?filter=all",
       "1|"},
      {"refused",
       false,
       {{"code", 1005}, {"data", {{{"_id", "c1"}}}}},
       "/api/channels?filter=all",
       "0PERMISSION_DENIED|"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // The reply is set for the path without a query, while `target` includes it. That way the
    // filter is checked on the recorded request.
    Reply("GET", "/api/channels", test.reply);
    int calls = 0;
    std::string outcome;
    // The number passed first doesn't appear in the expected targets, which carry just the filter.
    WebApi::Api()->GetChannels(
        1700000000123, test.mine,
        [&](bool success, const std::string& error, WebApi::Models<Channel> channels) {
          ++calls;
          outcome = std::to_string(success) + error + "|";
          // A comma follows each id, so an element without one shows as a gap: {c1}, 7, {c2} gives
          // "c1,,c2,". The 7 is kept as a channel with an empty id.
          for (const auto& channel : channels) outcome += channel->id() + ",";
        });
    ASSERT_TRUE(CompletedOnce(calls));
    EXPECT_EQ(outcome, test.outcome);
    EXPECT_TRUE(json::Bool(RequestEvent("GET", test.target), "signature_ok"));
  }
}

}  // namespace
}  // namespace brixo::test
