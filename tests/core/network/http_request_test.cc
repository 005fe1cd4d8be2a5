/*
 * Exercises the header map of HttpRequest, the link from a response back to the request it owns,
 * and the two string helpers PercentEncode and IsDnsLabel. The header test builds up one request
 * step by step, so its later expectations depend on the earlier calls. The helper tests run tables
 * of input and expected result, and print the failing input.
 */
#include "core/network/http_request.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/network/http_response.h"
#include "core/network/url_encoding.h"

namespace brixo {
namespace {

TEST(HttpRequestTest, AddKeepsTheFirstValueSetReplacesItNamesAreExact) {
  HttpRequest request;
  EXPECT_EQ(request.type, HttpRequest::UNKNOWN);
  request.AddValueToHttpHeaderField("Content-type", "application/json");
  request.AddValueToHttpHeaderField("Content-type", "text/plain");
  EXPECT_EQ(request.request_header().at("Content-type"), "application/json");
  request.SetValueForHttpHeaderField("Content-type", "multipart/form-data");
  // Differs from the entry above only in the case of one letter, so it becomes a second field
  // instead of being dropped as a repeat.
  request.AddValueToHttpHeaderField("Content-Type", "text/plain");
  request.AddValueToHttpHeaderField("access-token", "t");

  // Iteration follows byte order: 'T' (0x54) sorts before 't' (0x74), and capital 'C' before
  // lowercase 'a'.
  std::vector<std::string> names;
  for (const auto& [name, value] : request.request_header()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"Content-Type", "Content-type", "access-token"}));
  EXPECT_EQ(request.header_fields.at("Content-type"), "multipart/form-data");
}

TEST(HttpRequestTest, ResponseReadsDownloadPathOfItsRequest) {
  auto request = std::make_unique<HttpRequest>();
  request->download_path = "/tmp/voice.amr";
  // The response takes over the request, so from here the path can only be read through the
  // response.
  const HttpResponse response(std::move(request));
  EXPECT_EQ(response.DownloadPath(), "/tmp/voice.amr");
  EXPECT_EQ(response.status, -1);
  EXPECT_FALSE(response.ok);
  EXPECT_EQ(HttpResponse().DownloadPath(), "");
}

// Dots are escaped only when the whole input is "." or "..": "..." stays as it is, and "a/../b"
// changes only in its slashes. The input with a NUL passes its length, because a plain literal
// would end there.
TEST(UrlEncodingTest, PercentEncodeKeepsOnlyUnreservedCharacters) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"", ""},
      {"5f1a2b3c-Az_09.~", "5f1a2b3c-Az_09.~"},
      {"a b/c?d&e=f#g", "a%20b%2Fc%3Fd%26e%3Df%23g"},
      {"%+", "%25%2B"},
      {"\xC3\xA4", "%C3%A4"},
      {std::string("\0\r\n", 3), "%00%0D%0A"},
      {"\xff", "%FF"},
      {".", "%2E"},
      {"..", "%2E%2E"},
      {"...", "..."},
      {"a/../b", "a%2F..%2Fb"},
  };
  for (const auto& c : cases) EXPECT_EQ(PercentEncode(c.in), c.out) << c.in;
}

// The length limit is tested on both sides, 63 and 64. The explicit length 5 keeps the bytes after
// the NUL; without it the text would be "ac", a valid label.
TEST(UrlEncodingTest, DnsLabelIsOneToSixtyThreeLettersDigitsOrInnerHyphens) {
  const struct {
    std::string text;
    bool label;
  } cases[] = {
      {"acme", true},
      {"Team-42", true},
      {"a-1", true},
      {"-", false},
      {"-a", false},
      {"a-", false},
      {std::string(63, 'a'), true},
      {"", false},
      {std::string(64, 'a'), false},
      {"acme.evil", false},
      {"acme/x", false},
      {"acme:443", false},
      {"ac me", false},
      {"acme_1", false},
      {"\xC3\xA4", false},
      {std::string("ac\0me", 5), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDnsLabel(c.text), c.label) << c.text;
}

}  // namespace
}  // namespace brixo
