/*
 * Checks how notification preferences are written and read back. Writes go out as a PUT with one
 * key and a numeric value, for the user or for a single channel. Reads are gathered in a
 * PreferenceOutcome filled by the completion from Capture(), and show whose uid the result bears,
 * which depends on whether the session is still there when the reply is handled.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/core/api/web_api_fixture.h"

namespace brixo::test {
namespace {

constexpr char kPreferencePath[] = "/api/user/preference";
constexpr char kMyPreferencePath[] = "/api/mobile/user/preference";

struct PreferenceOutcome {
  int calls = 0;
  bool success = false;
  std::string error;
  std::unique_ptr<Preference> preference;
};

// The completion keeps the bare pointer, so `out` must outlive the call. It counts calls instead
// of setting a flag, so that a second completion can be noticed.
WebApi::PreferenceCompletion Capture(PreferenceOutcome* out) {
  return [out](bool success, const std::string& error, std::unique_ptr<Preference> preference) {
    ++out->calls;
    out->success = success;
    out->error = error;
    out->preference = std::move(preference);
  };
}

// Names another user than the one signed in, so a test can tell whether a uid came from the reply
// or from the session.
const Json kOtherUsersPreference = {
    {"code", 200},
    {"data", {{"uid", "someone-else"}, {"notify_preview", 0}, {"notify_mobile", 3}}}};

TEST_F(WebApiTest, ChangesSendOneKeyAndANumber) {
  SignIn();
  // Three of the cases share this path and differ only in the body, which is why each body is
  // checked inside the loop, before the next call is made.
  Reply("PUT", kPreferencePath, {{"code", 200}});
  Reply("PUT", "/api/channels/c%2F1%20x/preference", {{"code", 200}});
  const struct {
    const char* name;
    std::function<void(WebApiCompletion)> call;
    std::string target;
    const char* body;
  } cases[] = {
      {"preview on",
       [](WebApiCompletion done) { WebApi::Api()->PutShowNotificationPreviewText(true, done); },
       kPreferencePath, R"({"key": "notify_preview", "value": 1})"},
      {"preview off",
       [](WebApiCompletion done) { WebApi::Api()->PutShowNotificationPreviewText(false, done); },
       kPreferencePath, R"({"key": "notify_preview", "value": 0})"},
      {"global type",
       [](WebApiCompletion done) {
         WebApi::Api()->PutChangeNotificationType(Preference::PushNotificationType{3}, done);
       },
       kPreferencePath, R"({"key": "notify_mobile", "value": 3})"},
      {"channel follows the global type",
       [](WebApiCompletion done) {
         // kFollowGlobal is sent as the number 0, not left out. The id "c/1 x" is encoded to
         // "c%2F1%20x" to stay one segment.
         WebApi::Api()->PutChangeChannelNotificationType(Preference::kFollowGlobal, "c/1 x", done);
       },
       "/api/channels/c%2F1%20x/preference", R"({"key": "notify_mobile", "value": 0})"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    int calls = 0;
    test.call([&](bool success, const std::string& error) {
      ++calls;
      EXPECT_TRUE(success) << error;
    });
    ASSERT_TRUE(CompletedOnce(calls));
    const Json request = RequestEvent("PUT", test.target);
    EXPECT_EQ(json::Text(request, "body"), test.body);
    EXPECT_TRUE(json::Bool(request, "signature_ok"));
  }
}

// The reply says "someone-else", yet the preference must bear "u1", the signed-in user; the other
// values are taken from the reply, so notify_preview 0 turns the preview off.
TEST_F(WebApiTest, PreferenceIsTheSignedInUsersWhateverUidCame) {
  SignIn();
  Reply("GET", kMyPreferencePath, kOtherUsersPreference);
  PreferenceOutcome out;
  WebApi::Api()->GetMyPreference(Capture(&out));
  ASSERT_TRUE(CompletedOnce(out.calls));
  ASSERT_TRUE(out.success);
  ASSERT_NE(out.preference, nullptr);
  EXPECT_EQ(out.preference->uid(), "u1");
  EXPECT_FALSE(out.preference->show_preview());
  EXPECT_EQ(out.preference->global_type(), 3);

  Reply("GET", kMyPreferencePath, {{"code", 1005}, {"data", {{"uid", "u1"}}}});
  // A fresh outcome sets the count back to 0 and drops the first preference; otherwise the null
  // check below would prove nothing about this call.
  out = PreferenceOutcome();
  WebApi::Api()->GetMyPreference(Capture(&out));
  ASSERT_TRUE(CompletedOnce(out.calls));
  EXPECT_FALSE(out.success);
  EXPECT_EQ(out.error, "PERMISSION_DENIED");
  EXPECT_EQ(out.preference, nullptr);
}

// The order carries the test: the request is seen at the service while its reply is held, then the
// session ends, then the reply is released. With no signed-in user left to supply a uid, the one
// in the reply stays.
TEST_F(WebApiTest, PreferenceKeepsItsUidWhenTheSessionEndedBeforeTheReply) {
  SignIn();
  Route("GET", kMyPreferencePath, {{"hold", true}, {"body", kOtherUsersPreference}});
  PreferenceOutcome out;
  WebApi::Api()->GetMyPreference(Capture(&out));
  // Ending the session before the request is out would test a call without a session instead of a
  // late reply.
  ASSERT_TRUE(service().WaitEvent(IsRequest("GET", kMyPreferencePath)).has_value());
  Director::ResetDefaultDirector(nullptr);
  ASSERT_TRUE(json::Bool(
      service().Command({{"op", "release"}, {"method", "GET"}, {"path", kMyPreferencePath}}),
      "ok"));
  ASSERT_TRUE(CompletedOnce(out.calls));
  ASSERT_NE(out.preference, nullptr);
  EXPECT_EQ(out.preference->uid(), "someone-else");
}

}  // namespace
}  // namespace brixo::test
