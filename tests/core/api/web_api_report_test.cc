#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/api/feedback.h"
#include "support/time_scale.h"
#include "tests/core/api/web_api_fixture.h"

namespace brixo::test {
namespace {

Feedback MakeFeedback(const std::string& title, const std::string& content,
                      const std::string& path) {
  Feedback feedback;
  feedback.Init(title, content);
  feedback.set_path(path);
  return feedback;
}

TEST_F(WebApiTest, FeedbackWithAPictureArrivesByteExactAtTheFileBox) {
  SignIn();
  const std::string boundary = "----VvhLubAfmfFesfzdykUI0Y1dlVrJGgPFm3";
  const auto part = [&](const std::string& name, const std::string& text) {
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
           text + "\r\n";
  };
  const struct {
    const char* name;
    Feedback feedback;
    std::string picture;
  } cases[] = {
      {"empty picture", MakeFeedback("Crash", "It broke", "/tmp/log"), ""},
      {"empty texts", MakeFeedback("", "", ""), std::string("PNG\r\n\0\x01--", 9)},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    int calls = 0;
    WebApi::Api()->PostFeedback(test.feedback,
                                std::vector<uint8_t>(test.picture.begin(), test.picture.end()),
                                [&](bool success, const std::string& error) {
                                  ++calls;
                                  EXPECT_TRUE(success) << error;
                                });
    ASSERT_TRUE(CompletedOnce(calls));

    const std::string expected =
        part("title", test.feedback.title()) + part("desc", test.feedback.content()) +
        part("path", test.feedback.path()) + "--" + boundary +
        "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"file_name\"\r\n"
        "Content-Type: image/png\r\n\r\n" +
        test.picture + "\r\n--" + boundary + "--\r\n";
    const Json request = RequestEvent("POST", "/feedback/upload");
    EXPECT_EQ(json::Text(request, "host"), kBoxHost);
    EXPECT_EQ(json::Text(request, "body"), expected);
    EXPECT_EQ(HeaderValues(request, "Content-type"),
              std::vector<std::string>{"multipart/form-data; boundary=" + boundary});
    EXPECT_EQ(HeaderValues(request, "Content-Length"),
              std::vector<std::string>{std::to_string(expected.size())});
    EXPECT_TRUE(json::Bool(request, "signature_ok"));
  }
}

TEST_F(WebApiTest, FeedbackAndPushTokensAreSignedJsonRequests) {
  SignIn();
  Reply("POST", "/api/feedback", {{"code", 200}});
  Reply("PUT", "/api/mobile/device/token/register", {{"code", 200}});
  Reply("PUT", "/api/mobile/device/token/unregister", {{"code", 1004}});
  std::vector<std::string> outcomes;
  const auto record = [&](bool success, const std::string& error) {
    outcomes.push_back(std::to_string(success) + error);
  };
  WebApi::Api()->PostFeedback(MakeFeedback("T", "C \"quoted\"", "P"), record);
  WebApi::Api()->RegisterForRemoteIosNotification("ab12", record);
  WebApi::Api()->RegisterForRemoteIosNotification("ab12", record);
  WebApi::Api()->UnregisterForRemoteIosNotification("ab12", record);
  ASSERT_TRUE(
      MainQueue::RunUntil([&] { return outcomes.size() == 4; }, Scaled(std::chrono::seconds(10))));
  std::sort(outcomes.begin(), outcomes.end());
  EXPECT_EQ(outcomes, (std::vector<std::string>{"0SIGNATURE_ERROR", "1", "1", "1"}));

  const Json feedback = RequestEvent("POST", "/api/feedback");
  EXPECT_EQ(json::Text(feedback, "host"), kTeamHost);
  EXPECT_EQ(json::Text(feedback, "body"), R"({"desc": "C \"quoted\"", "path": "P", "title": "T"})");
  for (int i = 0; i < 2; ++i) {
    const Json request = RequestEvent("PUT", "/api/mobile/device/token/register");
    EXPECT_EQ(json::Text(request, "body"), R"({"token": "ab12"})");
    EXPECT_TRUE(json::Bool(request, "signature_ok"));
  }
  EXPECT_EQ(json::Text(RequestEvent("PUT", "/api/mobile/device/token/unregister"), "body"),
            R"({"token": "ab12"})");
}

}  // namespace
}  // namespace brixo::test
