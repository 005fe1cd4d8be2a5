/*
 * Checks what feedback, avatar uploads and device tokens look like on the wire. Uploads with a
 * picture are multipart forms: the tests read the boundary the client chose out of the request,
 * rebuild the whole body around it and compare byte for byte. Feedback without a picture and
 * device tokens go out as JSON instead. The last test feeds seeded random values made of multipart
 * syntax through both kinds of form, adding each boundary seen to the pool that later values are
 * drawn from.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/api/feedback.h"
#include "support/seeded_draw.h"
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
  // `part` holds this by reference and reads it when called, so it must be set from the request
  // before the expected body is built.
  std::string boundary;
  const auto part = [&](const std::string& name, const std::string& text) {
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
           text + "\r\n";
  };
  // The second picture holds a line end, a NUL and dashes. Its length of 9 is given explicitly,
  // since a plain literal would stop at the NUL after 5 bytes.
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

    const Json request = RequestEvent("POST", "/feedback/upload");
    boundary = FormBoundaryOf(request);
    EXPECT_EQ(boundary.size(), 32u) << boundary;
    // An empty text still gets its part, with nothing between the blank line and the next line
    // end; leaving the part out would fail the comparison.
    const std::string expected =
        part("title", test.feedback.title()) + part("desc", test.feedback.content()) +
        part("path", test.feedback.path()) + "--" + boundary +
        "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"file_name\"\r\n"
        "Content-Type: image/png\r\n\r\n" +
        test.picture + "\r\n--" + boundary + "--\r\n";
    EXPECT_EQ(json::Text(request, "host"), kBoxHost);
    EXPECT_EQ(json::Text(request, "body"), expected);
    // Comparing with a list of one value also rules out a repeated header. The size counts the
    // whole form, delimiters included, not just the picture.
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
  // Each outcome is the success flag as a digit followed by the error text, so a success without
  // error is "1" and the refused one is "0SIGNATURE_ERROR".
  std::vector<std::string> outcomes;
  const auto record = [&](bool success, const std::string& error) {
    outcomes.push_back(std::to_string(success) + error);
  };
  // This overload takes no picture, and sends JSON to the team host rather than a form to the file
  // box.
  WebApi::Api()->PostFeedback(MakeFeedback("T", "C \"quoted\"", "P"), record);
  WebApi::Api()->RegisterForRemoteIosNotification("ab12", record);
  WebApi::Api()->RegisterForRemoteIosNotification("ab12", record);
  WebApi::Api()->UnregisterForRemoteIosNotification("ab12", record);
  // Four calls are under way at once, so the wait is for the total and not for one call after the
  // other.
  ASSERT_TRUE(MainQueue::RunUntil([&] { return outcomes.size() == 4; }, Scaled(kExpectedWait)));
  // The completions may come in any order; sorting makes the comparison independent of it, with
  // "0..." before "1".
  std::sort(outcomes.begin(), outcomes.end());
  EXPECT_EQ(outcomes, (std::vector<std::string>{"0SIGNATURE_ERROR", "1", "1", "1"}));

  const Json feedback = RequestEvent("POST", "/api/feedback");
  EXPECT_EQ(json::Text(feedback, "host"), kTeamHost);
  EXPECT_EQ(json::Text(feedback, "body"), R"({"desc": "C \"quoted\"", "path": "P", "title": "T"})");
  // The same token was registered twice and must have been sent twice: the second call is not
  // swallowed as a repeat.
  for (int i = 0; i < 2; ++i) {
    const Json request = RequestEvent("PUT", "/api/mobile/device/token/register");
    EXPECT_EQ(json::Text(request, "body"), R"({"token": "ab12"})");
    EXPECT_TRUE(json::Bool(request, "signature_ok"));
  }
  EXPECT_EQ(json::Text(RequestEvent("PUT", "/api/mobile/device/token/unregister"), "body"),
            R"({"token": "ab12"})");
}

// The old fixed boundary of these forms, which files and texts may hold.
constexpr char kOldBoundary[] = "----VvhLubAfmfFesfzdykUI0Y1dlVrJGgPFm3";

std::string Base64(const std::string& bytes) {
  // Base64 turns each started group of 3 bytes into 4 characters, and EVP_EncodeBlock adds a NUL.
  // For 4 bytes that is (4 + 2) / 3 * 4 + 1 = 9.
  std::string text((bytes.size() + 2) / 3 * 4 + 1, '\0');
  const int size = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                   reinterpret_cast<const unsigned char*>(bytes.data()),
                                   static_cast<int>(bytes.size()));
  // The returned length leaves out the NUL, so for 4 bytes the text shrinks from 9 to 8
  // characters.
  text.resize(static_cast<size_t>(size));
  return text;
}

// Draws texts and pictures from pieces a multipart reader could take for its
// own syntax: delimiters of the old and of earlier boundaries with every line
// end, quotes, a part head of its own, bytes that are not UTF-8, nothing.
class FormValues {
 public:
  explicit FormValues(uint32_t seed) : draw_(seed) {}

  // Joins a drawn number of pieces into one value. `boundaries` must not be empty, as each piece
  // starts by picking one of them.
  std::string Next(const std::vector<std::string>& boundaries) {
    std::string value;
    // Zero from either draw gives an empty value, so empty fields and pictures turn up more often
    // than the second draw alone would bring.
    const int pieces = draw_.Below(6) == 0 ? 0 : draw_.Below(10);
    for (int i = 0; i < pieces; ++i) {
      const std::string boundary = draw_.Pick(boundaries);
      // The list is built in full before one entry is picked, so RandomBytes draws on every pass,
      // used or not. Adding or moving a draw here changes the later values of the same seed.
      value += draw_.Pick(
          {"\r\n", "\n", "\r", "--", "\"", "", "\xff\xfe", "\xc3\xa9", std::string(1, '\0'),
           "\r\n--" + boundary + "\r\n", "--" + boundary + "--\r\n", boundary,
           "\r\n--" + boundary + "\r\nContent-Disposition: form-data; name=\"evil\"\r\n\r\n",
           draw_.RandomBytes(200)});
    }
    return value;
  }

 private:
  SeededDraw draw_;
};

using Fields = std::vector<std::pair<std::string, std::string>>;

// The body a form of `fields` and then the file part `file_head` with
// `file` must be, with the boundary the request names.
std::string ExpectedForm(const std::string& boundary, const Fields& fields,
                         const std::string& file_head, const std::string& file) {
  // The fields are written in the order given, which is why Fields is a list of pairs and not a
  // map.
  std::string body;
  for (const auto& [name, value] : fields) {
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
            value + "\r\n";
  }
  // The line end before the closing delimiter belongs to the delimiter and not to the file, so an
  // empty file still has it.
  return body + "--" + boundary + "\r\n" + file_head + "\r\n\r\n" + file + "\r\n--" + boundary +
         "--\r\n";
}

// Whatever the texts and pictures hold, the file box reads exactly the parts
// of the form, in order, each value byte for byte, under a boundary of its own.
TEST_F(WebApiTest, AnyTextsAndPicturesArriveAsExactlyTheFieldsOfTheirForm) {
  SignIn();
  // Fixed, so a failing round can be run again; the trace in the loop names both seed and round.
  constexpr uint32_t kSeed = 20261216;
  FormValues values(kSeed);
  // An extension goes into a part head: it keeps to one line there.
  const std::pair<std::string, std::string> extensions[] = {{"jpeg", "image/jpeg"},
                                                            {"", "image/png"},
                                                            {"x\r\nA: b", "image/x%0D%0AA: b"},
                                                            {"\"q\"", "image/%22q%22"}};
  // Starts with the old boundary, so even the first round has one to put into its values.
  std::vector<std::string> boundaries = {kOldBoundary};
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("seed " + std::to_string(kSeed) + ", round " + std::to_string(round));
    const std::string picture = values.Next(boundaries);
    int calls = 0;
    std::string path;
    Fields fields;
    std::string file_head;
    // Even rounds send feedback, odd ones an avatar, so both forms meet boundaries the other one
    // used.
    if (round % 2 == 0) {
      const Feedback feedback =
          MakeFeedback(values.Next(boundaries), values.Next(boundaries), values.Next(boundaries));
      // Read back from the feedback object, so the expected fields are right in whatever order the
      // three draws above were evaluated.
      fields = {
          {"title", feedback.title()}, {"desc", feedback.content()}, {"path", feedback.path()}};
      file_head =
          "Content-Disposition: form-data; name=\"file\"; filename=\"file_name\"\r\n"
          "Content-Type: image/png";
      path = "/feedback/upload";
      WebApi::Api()->PostFeedback(feedback, std::vector<uint8_t>(picture.begin(), picture.end()),
                                  [&](bool success, const std::string& error) {
                                    ++calls;
                                    EXPECT_TRUE(success) << error;
                                  });
    } else {
      // Round 1 takes entry 0, round 3 entry 1, round 7 entry 3 and round 9 entry 0 again. An
      // empty extension falls back to image/png, and line ends and quotes are percent-encoded.
      const auto& [extension, content_type] = extensions[(round / 2) % 4];
      // The avatar form has its crop origin at 0 and sends the size of 16 passed below as both
      // width and height, written with six decimals.
      fields = {{"x", "0"}, {"y", "0"}, {"width", "16.000000"}, {"height", "16.000000"}};
      file_head =
          "Content-Disposition: form-data; name=\"avatar\"; filename=\"image_name\"\r\n"
          "Content-Type: " +
          content_type;
      path = "/avatar/upload";
      WebApi::Api()->PostUploadUserAvatar(
          std::vector<uint8_t>(picture.begin(), picture.end()), extension, 16,
          [&](bool success, const std::string&, const std::string& error) {
            ++calls;
            EXPECT_TRUE(success) << error;
          });
    }
    ASSERT_TRUE(CompletedOnce(calls));

    const Json request = RequestEvent("POST", path);
    const std::string boundary = FormBoundaryOf(request);
    // Fatal, because the expected form and the later rounds are built from this boundary.
    ASSERT_EQ(boundary.size(), 32u) << boundary;
    // Earlier boundaries may be inside the values just sent, so using one of them again could end
    // a part too early.
    EXPECT_EQ(std::count(boundaries.begin(), boundaries.end(), boundary), 0) << boundary;
    boundaries.push_back(boundary);
    const std::string expected = ExpectedForm(boundary, fields, file_head, picture);
    // Bytes such as \xff cannot stand in a JSON string as they are, so an event may hold the body
    // as Base64; the expected form is then encoded the same way.
    if (request.contains("body_base64")) {
      EXPECT_EQ(json::Text(request, "body_base64"), Base64(expected));
    } else {
      EXPECT_EQ(json::Text(request, "body"), expected);
    }
    // An epilogue is what follows the closing delimiter. One would appear if the reader took a
    // "--boundary--" inside a value for the end of the form.
    EXPECT_FALSE(request.contains("epilogue_size")) << request.dump();
    const Json& parts = json::Array(request, "parts");
    // The extra one is the file part: 4 parts for feedback, 5 for an avatar. It must be fatal, as
    // the loop below indexes by the number of fields.
    ASSERT_EQ(parts.size(), fields.size() + 1) << request.dump();
    for (size_t i = 0; i < fields.size(); ++i) {
      EXPECT_EQ(json::Text(parts.at(i), "name"), fields[i].first);
      // Name and size show how the service split the form; the bytes themselves were compared with
      // the whole body above.
      EXPECT_EQ(json::Int64(parts.at(i), "size"), static_cast<int64_t>(fields[i].second.size()));
    }
    EXPECT_EQ(json::Int64(parts.at(fields.size()), "size"), static_cast<int64_t>(picture.size()));
  }
}

}  // namespace
}  // namespace brixo::test
