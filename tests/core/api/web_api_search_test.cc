/*
 * Checks message search from the query string to the parsed result. Search() wraps the call with
 * page 1 and size 20 and waits for the completion, returning its arguments as one set of values.
 * The tests pin down two different encodings within one query, one for the keyword and one for the
 * conversation id, and how messages and tokens are read from full, partial and failed replies.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/chat/message.h"
#include "tests/core/api/web_api_await.h"
#include "tests/core/api/web_api_fixture.h"

namespace brixo::test {
namespace {

constexpr char kSearchPath[] = "/api/messages/search";

Completed<WebApi::SearchMessagesCompletion>::Values Search(const std::string& keyword,
                                                           const std::string& conversation_id) {
  return Await<WebApi::SearchMessagesCompletion>(
      [&](auto done) { WebApi::Api()->GetSearchMessages(keyword, conversation_id, 1, 20, done); });
}

// The marks kept are ! ' ( ) * and ~. Unlike in ids, "-", "_" and "." are encoded too, and the hex
// digits are lower case: "x-y_z.w" becomes "x%2dy%5fz%2ew".
TEST_F(WebApiTest, SearchKeywordKeepsOnlyLettersDigitsAndSixMarks) {
  SignIn();
  Reply("GET", kSearchPath, {{"code", 200}});
  // The keywords are std::string because one starts with a NUL, which a plain C string would read
  // as empty.
  const struct {
    std::string keyword;
    std::string encoded;
  } cases[] = {
      {"a b", "a%20b"},
      {"Ab9!'()*~", "Ab9!'()*~"},
      {"x-y_z.w", "x%2dy%5fz%2ew"},
      {"%", "%25"},
      {"&", "%26"},
      {"+/?#=", "%2b%2f%3f%23%3d"},
      {"\xC3\xA9", "%c3%a9"},
      {std::string("\x00\x7f", 2), "%00%7f"},
      {"", ""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.encoded);
    const auto [ok, error, messages, tokens] = Search(test.keyword, "c1");
    EXPECT_TRUE(ok) << error;
    const Json request = RequestEvent(
        "GET", std::string(kSearchPath) + "?keyword=" + test.encoded + "&ref_id=c1&page=1&size=20");
    EXPECT_TRUE(json::Bool(request, "signature_ok"));
  }
}

// Within the same query the id gets upper-case hex digits and keeps the usual id rules, so the two
// values cannot share one encoder.
TEST_F(WebApiTest, SearchConversationIdIsEncodedLikeEveryOtherId) {
  SignIn();
  Reply("GET", kSearchPath, {{"code", 200}});
  Search("k", "a&b c");
  EXPECT_TRUE(json::Bool(
      RequestEvent("GET", std::string(kSearchPath) + "?keyword=k&ref_id=a%26b%20c&page=1&size=20"),
      "signature_ok"));
}

TEST_F(WebApiTest, SearchReadsMessagesAndTokens) {
  SignIn();
  Reply("GET", kSearchPath,
        {{"code", 200},
         {"data",
          {{"messages", {{{"_id", "m1"}}, {{"_id", "m2"}}}}, {"tokens", {1, "s", nullptr}}}}});
  auto [ok, error, messages, tokens] = Search("s", "c1");
  EXPECT_TRUE(ok);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0]->messageID + messages[1]->messageID, "m1m2");
  // A token that is not a string becomes an empty one instead of being skipped, so the others keep
  // their positions.
  EXPECT_EQ(tokens, (std::vector<std::string>{"", "s", ""}));

  Reply("GET", kSearchPath, {{"code", 200}, {"data", {{"messages", {{{"_id", "m1"}}}}}}});
  // The bindings name parts of a local copy, so std::tie can overwrite all four with the next
  // result.
  std::tie(ok, error, messages, tokens) = Search("s", "c1");
  EXPECT_TRUE(ok);
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_TRUE(tokens.empty());

  // The reply carries a token along with the error code; on failure it must not get through to the
  // caller.
  Reply("GET", kSearchPath, {{"code", 401}, {"data", {{"tokens", {"s"}}}}});
  std::tie(ok, error, messages, tokens) = Search("s", "c1");
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, "INVALID_INPUT");
  EXPECT_TRUE(messages.empty() && tokens.empty());
}

}  // namespace
}  // namespace brixo::test
