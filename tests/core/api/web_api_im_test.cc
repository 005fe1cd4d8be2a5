/*
 * Drives the calls that open a one-to-one session and list sessions against the local test
 * service. Each test signs in as u1, sets the reply for a path, starts the call and lets
 * CompletedOnce run the main queue until the callback has run exactly once. Only then does it look
 * at the values the callback captured and at the request the service recorded. The reply must be
 * set before the call, and the locals the callback writes to must outlive it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/im/im.h"
#include "tests/core/api/web_api_fixture.h"

namespace brixo::test {
namespace {

// The reply names only the other side, u2, so the expected from_uid "u1" has to come from the
// signed-in session.
TEST_F(WebApiTest, OpeningASessionPostsTheUidToTheSingularPath) {
  SignIn();
  Reply("POST", "/api/session",
        {{"code", 200}, {"data", {{"_id", "s1"}, {"to", {{"uid", "u2"}}}}}});
  int calls = 0;
  std::unique_ptr<IM> session;
  WebApi::Api()->PostNewIMRequest(
      "u2", [&](bool success, const std::string& error, std::unique_ptr<IM> im) {
        ++calls;
        EXPECT_TRUE(success) << error;
        session = std::move(im);
      });
  ASSERT_TRUE(CompletedOnce(calls));
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->id(), "s1");
  EXPECT_EQ(session->from_uid(), "u1");
  EXPECT_EQ(session->to_uid(), "u2");
  const Json request = RequestEvent("POST", "/api/session");
  // Compared as text, so key names, spacing and quoting all count.
  EXPECT_EQ(json::Text(request, "body"), R"({"uid": "u2"})");
  EXPECT_TRUE(json::Bool(request, "signature_ok"));

  // The refusal still carries an id, so a null session shows that the code decides and not the
  // presence of data.
  Reply("POST", "/api/session", {{"code", 404}, {"data", {{"_id", "s1"}}}});
  // Left at 1, the count would end the next wait before the second completion had run.
  calls = 0;
  WebApi::Api()->PostNewIMRequest(
      "u2", [&](bool success, const std::string& error, std::unique_ptr<IM> im) {
        ++calls;
        EXPECT_FALSE(success);
        EXPECT_EQ(error, "NOT_FOUND");
        EXPECT_EQ(im, nullptr);
      });
  ASSERT_TRUE(CompletedOnce(calls));
}

// Data of the wrong type is still a success with no sessions, while a code other than 200 fails
// even with a well-formed list.
TEST_F(WebApiTest, SessionListFillsOnlyTheFirstList) {
  SignIn();
  const struct {
    const char* name;
    Json reply;
    // Success digit and error text, then the first list's ids with a comma after each, then the
    // sizes of the other two lists: "1|s1,s2,s3,|0|0".
    std::string outcome;
  } cases[] = {
      {"three sessions",
       {{"code", 200}, {"data", {{{"_id", "s1"}}, {{"_id", "s2"}}, {{"_id", "s3"}}}}},
       "1|s1,s2,s3,|0|0"},
      {"data not an array", {{"code", 200}, {"data", {{"_id", "s1"}}}}, "1||0|0"},
      {"reply code", {{"code", 1004}, {"data", {{{"_id", "s1"}}}}}, "0SIGNATURE_ERROR||0|0"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Reply("GET", "/api/sessions", test.reply);
    int calls = 0;
    std::string outcome;
    WebApi::Api()->GetIMs(
        1700000000123, [&](bool success, const std::string& error, WebApi::Models<IM> first,
                           WebApi::Models<IM> second, WebApi::Models<IM> third) {
          ++calls;
          outcome = std::to_string(success) + error + "|";
          for (const auto& im : first) {
            EXPECT_EQ(im->from_uid(), "u1");
            outcome += im->id() + ",";
          }
          outcome += "|" + std::to_string(second.size()) + "|" + std::to_string(third.size());
        });
    ASSERT_TRUE(CompletedOnce(calls));
    EXPECT_EQ(outcome, test.outcome);
    EXPECT_TRUE(json::Bool(RequestEvent("GET", "/api/sessions"), "signature_ok"));
  }
}

}  // namespace
}  // namespace brixo::test
