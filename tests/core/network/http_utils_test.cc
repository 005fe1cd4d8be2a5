/*
 * Pins down the signatures, signed headers, team URLs and reply texts that HttpUtils produces. Its
 * results depend on process-wide state: the clock, the request settings, the service config and
 * the current session. The fixture therefore sets a fixed time and known settings before each
 * test, and cleans up afterwards. Expected signatures are either literal known answers or
 * recomputed from the signed text with Pick. The test of threads asking at once stands outside the
 * fixture, since it only compares object pointers.
 */
#include "core/network/http_utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <tuple>
#include <vector>

#include "core/api/web_api.h"
#include "core/director/director.h"
#include "core/network/http_client.h"
#include "core/user/token.h"
#include "core/utils/check.h"
#include "core/utils/clock.h"
#include "core/utils/md5.h"
#include "core/utils/service_config.h"
#include "core/utils/web_api_setting.h"
#include "signed_session.h"
#include "support/test_environment.h"

namespace brixo {
namespace {

// In seconds, while SetNow takes milliseconds, hence the factor 1000 at its calls.
constexpr long kTime = 1700000000;
const std::string kKey = "0123456789abcdef0123456789abcdef";
const std::string kSecret = "fedcba9876543210fedcba9876543210";
// One byte of value 1, not the digit '1'. It goes raw into both the header and the signed text.
const std::string kVersion(1, '\x01');
const Token kToken("u1", "tok1", "im1", "ts1");
// Repeats "tok1" and "ts1" from kToken, so a request signed through a session must carry the same
// signature as one signed with this key.
const SigningKey kSigningKey{"tok1", "ts1"};

// The digest characters at the test positions 31,0,7,8,15,16,23,24.
std::string Pick(const std::string& text) {
  const std::string digest = Md5Hex(text);
  std::string picked;
  // Order counts: the last of the 32 hex digits comes first, then the first one. The eight picked
  // characters form a signature the length of "277c6856".
  for (const int position : {31, 0, 7, 8, 15, 16, 23, 24}) picked += digest[position];
  return picked;
}

class HttpUtilsTest : public testing::Test {
 protected:
  void SetUp() override {
    // The extra 400 ms show that the timestamp is cut down to whole seconds, as the headers must
    // read 1700000000.
    SetNow(kTime * 1000 + 400);
    WebApiSetting::ResetInstance(std::make_unique<WebApiSetting>("1", "SER", "APPSTORE"));
    // Collects failed checks so that tests can expect and count them. The handler captures this,
    // so TearDown has to put the previous one back before the fixture is destroyed.
    previous_handler_ = SetCheckHandler(
        [this](const CheckFailure& failure) { failed_checks_.push_back(failure.expression); });
  }

  void TearDown() override {
    SetCheckHandler(previous_handler_);
    Clock::SetSource({});
    // The session and the service config outlive a test, so whatever it installed is replaced
    // here; the next SetUp does not touch them.
    Director::ResetDefaultDirector(nullptr);
    ServiceConfig::Install(test::TestServiceConfig());
  }

  static void SetNow(int64_t millis) {
    // Captures the value, so time stands still until the next call.
    Clock::SetSource([millis] { return millis; });
  }

  const HttpUtils& utils() const { return *HttpUtils::SharedUtils(); }

  std::vector<std::string> failed_checks_;
  CheckHandler previous_handler_;
};

// Literal answers catch a mistake that the recomputation with Pick might share with the code under
// test.
TEST_F(HttpUtilsTest, SignaturesMatchKnownAnswers) {
  EXPECT_EQ(utils().Signature(kSigningKey, kTime, HttpRequest::GET), "277c6856");
  EXPECT_EQ(utils().SignatureForLogin(kTime), "d9bede5c");
}

TEST_F(HttpUtilsTest, MethodWordOfEachType) {
  // The signed text is the method word, then the fields in name order, then the secret and "ts1",
  // all joined by "&". The leading "&" stays even when the word is empty, so DOWNLOAD signs a text
  // that starts with "&access-token".
  const std::string fields = "&access-token=tok1&app-key=" + kKey +
                             "&client-version=1&device-id=SER&store-from=APPSTORE"
                             "&timestamp=1700000000&version=" +
                             kVersion + "&" + kSecret + "&ts1";
  const struct {
    HttpRequest::Type type;
    std::string word;
  } cases[] = {
      {HttpRequest::GET, "GET"},       {HttpRequest::POST, "POST"},   {HttpRequest::PUT, "PUT"},
      {HttpRequest::DELETE, "DELETE"}, {HttpRequest::UPLOAD, "POST"}, {HttpRequest::DOWNLOAD, ""},
      {HttpRequest::UNKNOWN, ""},
  };
  // UPLOAD goes out as POST and so shares its signature. DOWNLOAD and UNKNOWN have no word but
  // still get a signature.
  for (const auto& c : cases) {
    EXPECT_EQ(utils().ToString(c.type), c.word) << c.type;
    EXPECT_EQ(utils().Signature(kSigningKey, kTime, c.type), Pick(c.word + fields)) << c.type;
  }
}

TEST_F(HttpUtilsTest, BaseRequestCarriesTheSignedHeaderSetInNameOrder) {
  const auto request = utils().GenBaseRequest(kSigningKey, HttpRequest::GET);
  ASSERT_TRUE(request);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Content-type", "application/json"},
      {"access-token", "tok1"},
      {"app-key", kKey},
      {"client-version", "1"},
      {"device-id", "SER"},
      {"signature", "277c6856"},
      {"store-from", "APPSTORE"},
      {"timestamp", "1700000000"},
      {"version", kVersion},
  };
  const auto headers = request->request_header();
  const std::vector<std::pair<std::string, std::string>> iterated(headers.begin(), headers.end());
  EXPECT_EQ(iterated, expected);
  // The type passed in is used for signing only. The caller still has to set the type and the URL
  // on the request.
  EXPECT_EQ(request->type, HttpRequest::UNKNOWN);
  EXPECT_EQ(request->url, "");
}

// 1700000000400 and 1700000000999 ms both give second 1700000000, so all headers agree.
// 1700000001000 ms gives the next second, which changes the timestamp and with it the signature.
TEST_F(HttpUtilsTest, SameSecondSameSignatureNextSecondAnother) {
  const auto first = utils().GenBaseRequest(kSigningKey, HttpRequest::POST);
  SetNow(kTime * 1000 + 999);
  const auto second = utils().GenBaseRequest(kSigningKey, HttpRequest::POST);
  SetNow((kTime + 1) * 1000);
  const auto third = utils().GenBaseRequest(kSigningKey, HttpRequest::POST);
  ASSERT_TRUE(first && second && third);
  EXPECT_EQ(first->header_fields, second->header_fields);
  EXPECT_EQ(third->header_fields.at("timestamp"), "1700000001");
  EXPECT_NE(third->header_fields.at("signature"), first->header_fields.at("signature"));
}

TEST_F(HttpUtilsTest, NewSettingsReachOnlyLaterRequests) {
  const auto before = utils().GenBaseRequest(kSigningKey, HttpRequest::GET);
  WebApiSetting::ResetInstance(std::make_unique<WebApiSetting>("2", "SER2", "WEB"));
  const auto after = utils().GenBaseRequest(kSigningKey, HttpRequest::GET);
  ASSERT_TRUE(before && after);
  // The headers were filled in when the request was built, so replacing the settings leaves them
  // alone.
  EXPECT_EQ(before->header_fields.at("client-version"), "1");
  EXPECT_EQ(before->header_fields.at("signature"), "277c6856");
  EXPECT_EQ(after->header_fields.at("client-version"), "2");
  EXPECT_EQ(after->header_fields.at("device-id"), "SER2");
  EXPECT_EQ(after->header_fields.at("store-from"), "WEB");
  EXPECT_NE(after->header_fields.at("signature"), "277c6856");
}

TEST_F(HttpUtilsTest, NothingIsSignedWithoutSettingsOrServiceKeys) {
  const struct {
    const char* name;
    const char* key;
    const char* secret;
    const char* positions;
  } configs[] = {
      {"no positions", "k", "s", nullptr},
      {"no key", nullptr, "s", "0,1,2,3,4,5,6,7"},
      {"no secret", "k", nullptr, "0,1,2,3,4,5,6,7"},
  };
  for (const auto& c : configs) {
    SCOPED_TRACE(c.name);
    // Each row leaves out one of the three values; the lookup returns nullptr for a name that is
    // not set.
    ServiceConfig::Install(std::make_shared<const ServiceConfig>(
        ServiceConfig::Load("", [&c](const char* name) -> const char* {
          if (std::string(name) == "BRIXO_APP_KEY") return c.key;
          if (std::string(name) == "BRIXO_APP_SECRET") return c.secret;
          if (std::string(name) == "BRIXO_SIGNATURE_POSITIONS") return c.positions;
          return nullptr;
        })));
    WebApiSetting::ResetInstance(std::make_unique<WebApiSetting>("1", "SER", "APPSTORE"));
    std::string problem;
    EXPECT_EQ(utils().GenBaseRequest(kSigningKey, HttpRequest::GET, &problem), nullptr);
    EXPECT_EQ(problem, kErrorServiceNotConfigured);
    EXPECT_EQ(utils().Signature(kSigningKey, kTime, HttpRequest::GET), "");
    EXPECT_EQ(utils().SignatureForLogin(kTime), "");
  }

  // The config of the last row, without a secret, is still installed here. The expected error
  // shows that missing settings are reported ahead of missing service keys.
  WebApiSetting::ResetInstance(nullptr);
  std::string problem;
  EXPECT_EQ(utils().GenBaseRequest(kSigningKey, HttpRequest::GET, &problem), nullptr);
  EXPECT_EQ(problem, kErrorNoRequestSettings);
  EXPECT_EQ(utils().SignedRequestProblem(), kErrorNoRequestSettings);
}

TEST_F(HttpUtilsTest, CurrentTeamRequestsNeedASessionWithAHostLabel) {
  std::string problem;
  EXPECT_EQ(utils().GenBaseRequestForCurrentTeam(HttpRequest::GET, &problem), nullptr);
  EXPECT_EQ(problem, kErrorNotSignedIn);
  EXPECT_EQ(utils().BaseUrlForCurrentTeam(), "");
  EXPECT_FALSE(failed_checks_.empty());

  // Uses the same token and setting values as the fixture, which is why the signature below is
  // again 277c6856.
  test::InstallSession("acme", kToken);
  EXPECT_EQ(utils().BaseUrlForCurrentTeam(), "https://acme.brixo.test");
  const auto request = utils().GenBaseRequestForCurrentTeam(HttpRequest::GET);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->header_fields.at("signature"), "277c6856");

  // Cleared so that the count of 2 at the end covers only the two calls made with the bad
  // subdomain.
  failed_checks_.clear();
  // Not a single DNS label. Put in front of ".brixo.test" it would make "acme.evil.example" the
  // host and push the rest into the path, so no request and no URL may come out.
  test::InstallSession("acme.evil.example/x", kToken);
  problem.clear();
  EXPECT_EQ(utils().GenBaseRequestForCurrentTeam(HttpRequest::GET, &problem), nullptr);
  EXPECT_EQ(problem, kErrorNotSignedIn);
  EXPECT_EQ(utils().BaseUrlForCurrentTeam(), "");
  EXPECT_EQ(failed_checks_.size(), 2u);
}

// Worker threads and the receive thread may be the first to ask.
TEST(SharedObjectsTest, ThreadsAskingFirstAtOnceGetOneObjectEach) {
  // Dropping the shared objects first makes the threads below compete to create them.
  HttpUtils::PurgeSharedUtils();
  HttpClient::PurgeSharedClient();
  WebApi::PurgeApi();
  constexpr int kThreads = 8;
  // Sized up front so that each thread writes its own slot without a lock; the joins make the
  // slots readable afterwards.
  std::vector<std::tuple<HttpUtils*, HttpClient*, WebApi*>> seen(kThreads);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Holds the threads back until all are started, so that their first calls overlap as much as
      // possible.
      while (!go) {
      }
      seen[t] = {HttpUtils::SharedUtils(), HttpClient::SharedClient(), WebApi::Api()};
    });
  }
  go = true;
  for (std::thread& thread : threads) thread.join();
  for (const auto& objects : seen) {
    EXPECT_EQ(objects,
              std::make_tuple(HttpUtils::SharedUtils(), HttpClient::SharedClient(), WebApi::Api()));
  }
}

// A code without a text of its own is reported with its number, including 0, negative codes and
// 201, which does not count as "OK".
TEST_F(HttpUtilsTest, ReplyCodeTexts) {
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {200, "OK"},
      {401, "INVALID_INPUT"},
      {404, "NOT_FOUND"},
      {1000, "USER_NOT_EXISTS"},
      {1001, "USERNAME_PWD_ERROR"},
      {1002, "INVALID_DISPLAY_NAME"},
      {1003, "UPDATE_USER_ERROR"},
      {1004, "SIGNATURE_ERROR"},
      {1005, "PERMISSION_DENIED"},
      {2000, "SECURITY_GET_ERROR"},
      {8000, "UNKNOWN ERROR 8000"},
      {-1, "UNKNOWN ERROR -1"},
      {0, "UNKNOWN ERROR 0"},
      {201, "UNKNOWN ERROR 201"},
  };
  for (const auto& c : cases) EXPECT_EQ(utils().ErrorMessageFromStateCode(c.code), c.text);
}

}  // namespace
}  // namespace brixo
