/*
 * Drives the HTTPS side of the test service with plain libcurl and checks both what the client
 * gets and what the service reports. A test sends commands that add routes or change how the port
 * behaves, fills a CurlRequest and lets Perform carry it to the service; then it compares the
 * CurlResult and often the event recorded for the request. Routes and port settings outlast the
 * request that follows them, so the order of commands and table rows matters. Signed requests
 * start from one fixed header set, which tests alter to make a signature right or wrong.
 */
#include <curl/curl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include "support/service_fixture.h"
#include "support/time_scale.h"

namespace brixo::test {
namespace {

// The transport's outcome and the HTTP status are kept apart: a 404 or 500 reply still has rc
// CURLE_OK, and status stays 0 when no reply came at all.
struct CurlResult {
  CURLcode rc = CURLE_OK;
  long status = 0;
  std::string body;
};

struct CurlRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::string> headers;
  std::string body;
  std::string ca_file = TestService::CaFile();
  // count() drops the unit, so this relies on Scaled giving milliseconds; a result in seconds
  // would cut the limit to five milliseconds.
  long timeout_ms = Scaled(std::chrono::seconds(5)).count();
};

// libcurl calls this once for each piece of the body, so it has to append. The data has no
// terminating zero, and returning less than size * count would make libcurl abort the transfer.
size_t AppendBody(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// curl_slist_append copies the text, so the list does not depend on `lines` afterwards. No lines
// give a null list, which libcurl takes as no entries.
Slist MakeList(const std::vector<std::string>& lines) {
  curl_slist* list = nullptr;
  for (const std::string& line : lines) list = curl_slist_append(list, line.c_str());
  return Slist(list);
}

// Bare libcurl, verification on, sent through the service's connect_to.
CurlResult Perform(const TestService& service, const CurlRequest& request) {
  // A local static is initialised once, before the first easy handle exists, and a second thread
  // would wait for it; one test does call Perform from another thread.
  static const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
  EXPECT_EQ(init, CURLE_OK);
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  // libcurl keeps only the pointers to both lists, so they must live until the transfer is over.
  const Slist headers = MakeList(request.headers);
  const Slist connect_to = MakeList(service.Config()->connect_to());
  CurlResult result;
  curl_easy_setopt(curl.get(), CURLOPT_URL, request.url.c_str());
  // This changes just the word in the request line. It is CURLOPT_POSTFIELDS below that makes
  // libcurl send a body.
  curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, request.method.c_str());
  if (request.method == "POST") {
    // The body is not copied either, so `request` must outlive the transfer. The explicit size
    // matters for uploads with zero bytes, where libcurl would otherwise stop at the first one.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
  }
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
  // Redirects the connection but not the URL, so the Host header and the certificate check still
  // use a name such as acme.brixo.test.
  curl_easy_setopt(curl.get(), CURLOPT_CONNECT_TO, connect_to.get());
  curl_easy_setopt(curl.get(), CURLOPT_CAINFO, request.ca_file.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, request.timeout_ms);
  // Without this libcurl may use signals for time-outs, which does not go with calls from several
  // threads.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, AppendBody);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &result.body);
  result.rc = curl_easy_perform(curl.get());
  // Read even after a failure: a reply cut off in its body gives CURLE_PARTIAL_FILE together with
  // status 200.
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &result.status);
  return result;
}

// The signed header set of user u1 at a fixed time; the signatures were
// computed by hand from the test key, secret and positions.
std::map<std::string, std::string> SignedHeaders(const std::string& signature) {
  // The version is the single byte 1, not the digit. The signature is passed in and not computed,
  // so a caller that changes or erases another entry afterwards leaves it as it was.
  return {{"app-key", "0123456789abcdef0123456789abcdef"},
          {"version", "\x01"},
          {"timestamp", "1700000000"},
          {"client-version", "1"},
          {"device-id", "dev-1"},
          {"store-from", "APPSTORE"},
          {"access-token", "access-u1"},
          {"signature", signature},
          {"Content-type", "application/json"}};
}

// An empty value would give "name:", which libcurl reads as an order to leave that header out.
std::vector<std::string> Lines(const std::map<std::string, std::string>& headers) {
  std::vector<std::string> lines;
  for (const auto& [name, value] : headers) lines.push_back(name + ":" + value);
  return lines;
}

// Serves /api/x, /api/slow and /entities/ alike, so the path is not part of what is signed.
constexpr char kGetSignature[] = "efe4c420";
constexpr char kPostSignature[] = "c7b1353d";

// Callers add further keys, such as "unsigned", "hold" or "mode", before they send the command.
// Without "unsigned" the service checks the signature of requests to the route.
Json Route(const std::string& method, const std::string& path, Json body) {
  return {{"op", "route"}, {"method", method}, {"path", path}, {"body", std::move(body)}};
}

class HttpsServiceTest : public ServiceFixture {
 protected:
  CurlResult Get(const std::string& url, std::vector<std::string> headers = {}) {
    CurlRequest request;
    request.url = url;
    request.headers = std::move(headers);
    return Perform(service(), request);
  }
};

TEST_F(HttpsServiceTest, CurlGetsARouteThroughConnectTo) {
  const Json reply = {{"code", 200}, {"data", {{"_id", "t1"}}}};
  Json route = Route("GET", "/api/team/lite", reply);
  route["unsigned"] = true;
  ASSERT_TRUE(json::Bool(service().Command(route), "ok"));
  const CurlResult result =
      Get("https://acme.brixo.test/api/team/lite?x=1", {"Content-type:application/json", "b:2"});
  ASSERT_EQ(result.rc, CURLE_OK);
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(json::ParseOrNull(result.body), reply);
  // The route was added without a query, yet it answers "?x=1"; the event keeps the full target.
  const auto event = service().WaitEvent(IsRequest("GET", "/api/team/lite?x=1"));
  ASSERT_TRUE(event);
  EXPECT_EQ(json::Text(*event, "host"), "acme.brixo.test");
  std::vector<std::string> names;
  for (const Json& header : json::Array(*event, "headers")) names.push_back(header[0]);
  // libcurl puts its own Host and Accept first, then the custom headers in list order and with
  // their spelling unchanged.
  EXPECT_THAT(names, testing::ElementsAre("Host", "Accept", "Content-type", "b"));
  EXPECT_FALSE(event->contains("signature_ok")) << "unsigned routes are not checked";
}

TEST_F(HttpsServiceTest, RoutesChooseByPrefixAndByJsonBody) {
  const auto add = [this](const std::string& method, const std::string& path, const Json& data,
                          const Json& match = nullptr) {
    Json route = Route(method, path, {{"code", 200}, {"data", data}});
    route["unsigned"] = true;
    if (!match.is_null()) route["match_json"] = match;
    // ASSERT_TRUE returns from the lambda only, so after a failed command the test still goes on
    // to its cases.
    ASSERT_TRUE(json::Bool(service().Command(route), "ok"));
  };
  // The better match is added second for the pictures and first for the sign-in. A service that
  // simply took the first or the last matching route would therefore fail one of the two pairs.
  add("GET", "/pics/a_*", "prefix");
  add("GET", "/pics/a_1x1.png", "exact");
  add("POST", "/api/signin", "right", {{"name", "ann"}, {"password", "p1"}});
  add("POST", "/api/signin", "wrong");
  struct Case {
    const char* method;
    std::string path;
    std::string body;
    Json data;  // null: no route
  };
  // The "right" body has a team_id that the route does not ask for, so extra members must not
  // spoil a match. A body with another password, or one that is not JSON, falls through to the
  // route without match_json.
  const Case cases[] = {
      {"GET", "/pics/a_1x1.png", "", "exact"},
      {"GET", "/pics/a_70x70.png?v=2", "", "prefix"},
      {"GET", "/pics/b_70x70.png", "", nullptr},
      {"POST", "/api/signin", R"({"name": "ann", "password": "p1", "team_id": "t1"})", "right"},
      {"POST", "/api/signin", R"({"name": "ann", "password": "p2"})", "wrong"},
      {"POST", "/api/signin", "not json", "wrong"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.path + " " + test.body);
    CurlRequest request;
    request.method = test.method;
    request.url = "https://acme.brixo.test" + test.path;
    request.body = test.body;
    const CurlResult result = Perform(service(), request);
    ASSERT_EQ(result.rc, CURLE_OK);
    if (test.data.is_null()) {
      EXPECT_EQ(result.status, 404);
    } else {
      EXPECT_EQ(json::ParseOrNull(result.body)["data"], test.data);
    }
  }
}

// The certificate is chosen when a service starts, so each case starts its own instead of using
// the fixture. An unknown issuer and a wrong host name give the same libcurl code.
TEST(HttpsTlsTest, CertificatesAreVerified) {
  struct Case {
    const char* name;
    TestService::Certificate certificate;
    std::string ca_file;
    CURLcode rc;
  };
  const Case cases[] = {
      {"test CA", TestService::Certificate::kServer, TestService::CaFile(), CURLE_OK},
      {"without the test CA", TestService::Certificate::kServer, TestService::OtherCaFile(),
       CURLE_PEER_FAILED_VERIFICATION},
      {"wrong host", TestService::Certificate::kWrongHost, TestService::CaFile(),
       CURLE_PEER_FAILED_VERIFICATION},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    auto service = TestService::Start(
        TestService::Options{TestService::BasicScenario(), "", test.certificate});
    ASSERT_NE(service, nullptr);
    CurlRequest request;
    request.url = "https://acme.brixo.test/nothing";
    request.ca_file = test.ca_file;
    // No route exists for /nothing, but that does not matter: any HTTP reply means the handshake
    // was accepted and gives CURLE_OK.
    EXPECT_EQ(Perform(*service, request).rc, test.rc);
  }
}

TEST_F(HttpsServiceTest, SignaturesAreChecked) {
  ASSERT_TRUE(json::Bool(service().Command(Route("GET", "/api/x", {{"code", 200}})), "ok"));
  Json signin = Route("POST", "/api/user/signin", {{"code", 200}});
  ASSERT_TRUE(json::Bool(service().Command(signin), "ok"));
  Json empty_word = Route("GET", "/api/download", {{"code", 200}});
  // The route is told to sign with a word other than the request's method, so the signature that
  // is right for /api/x must fail here.
  empty_word["sign_method"] = "";
  ASSERT_TRUE(json::Bool(service().Command(empty_word), "ok"));

  // The signatures for `login` and `no_device` were made for the set without the erased header.
  // The time and token variants keep kGetSignature although a signed value changed, and the last
  // one differs from it in one digit.
  auto login = SignedHeaders("ea1d6563");
  login.erase("access-token");
  auto no_device = SignedHeaders("cc569369");
  no_device.erase("device-id");
  auto changed_time = SignedHeaders(kGetSignature);
  changed_time["timestamp"] = "1700000001";
  auto other_token = SignedHeaders(kGetSignature);
  other_token["access-token"] = "access-u2";
  auto changed_signature = SignedHeaders("efe4c421");
  struct Case {
    const char* name;
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;
    bool ok;
  };
  const Case cases[] = {
      {"known answer", "GET", "/api/x", SignedHeaders(kGetSignature), true},
      {"sign-in form", "POST", "/api/user/signin", login, true},
      {"missing header counts as empty", "GET", "/api/x", no_device, true},
      {"changed time stamp", "GET", "/api/x", changed_time, false},
      {"other token", "GET", "/api/x", other_token, false},
      {"changed signature", "GET", "/api/x", changed_signature, false},
      {"route signs with another word", "GET", "/api/download", SignedHeaders(kGetSignature),
       false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    CurlRequest request;
    request.method = test.method;
    request.url = "https://acme.brixo.test" + test.path;
    request.headers = Lines(test.headers);
    const CurlResult result = Perform(service(), request);
    ASSERT_EQ(result.rc, CURLE_OK);
    // The verdict is the code inside the JSON body, 200 or 1004, so the transfer itself succeeds
    // in both cases.
    EXPECT_EQ(json::Int32(json::ParseOrNull(result.body), "code"), test.ok ? 200 : 1004);
    // Five cases request GET /api/x with different verdicts, so this depends on each wait using up
    // the event it returns.
    const auto event = service().WaitEvent(IsRequest(test.method, test.path));
    ASSERT_TRUE(event);
    EXPECT_EQ(json::Bool(*event, "signature_ok"), test.ok);
  }
}

// Writes the form by hand so that its bytes are known exactly. `file` goes in unescaped and must
// not contain a delimiter line unless that is the point of the test; `closed` false leaves off the
// final delimiter.
std::string Multipart(const std::string& file, bool closed = true) {
  // The same text stands in the header that Upload sends and in the form test below. Changed in
  // one place only, the service would look for the wrong delimiter.
  const std::string boundary = "----------V2ymHFg03ehbqgZCaKO6jy";
  std::string body = "--" + boundary +
                     "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"file\"\r\n"
                     "Content-Type: audio/amr\r\n\r\n" +
                     file + "\r\n--" + boundary +
                     "\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\nvoice.amr\r\n";
  return closed ? body + "--" + boundary + "--\r\n" : body;
}

CurlRequest Upload(const std::string& path, const std::string& body) {
  CurlRequest request;
  request.method = "POST";
  request.url = "https://box.brixo.test" + path;
  auto headers = SignedHeaders(kPostSignature);
  // Replaces the JSON type in the map; a line added to the list instead would send the header
  // twice.
  headers["Content-type"] = "multipart/form-data; boundary=----------V2ymHFg03ehbqgZCaKO6jy";
  headers["addition"] = "1-c1";
  request.headers = Lines(headers);
  request.body = body;
  return request;
}

TEST_F(HttpsServiceTest, UploadedFilesComeBackByteIdentical) {
  std::string file;
  // 7 and 256 share no factor, so each run of 256 steps yields every byte value once: 0, 7, 14 up
  // to 252, then 3. The 4096 bytes hold sixteen such runs, zeros and line breaks included.
  for (int i = 0; i < 4096; ++i) file.push_back(static_cast<char>(i * 7 % 256));
  // Ends the file with line breaks and hyphens right before the real delimiter, where a parser
  // that trims or stops early would lose bytes. The size becomes 4096 + 10 = 4106.
  file += "\r\n--\r\n\r\r\n\n";
  const CurlResult upload = Perform(service(), Upload("/upload/auto", Multipart(file)));
  ASSERT_EQ(upload.rc, CURLE_OK);
  const Json reply = json::ParseOrNull(upload.body);
  ASSERT_EQ(json::Int32(reply, "code"), 200);
  const std::string id = json::Text(json::Object(reply, "data"), "_id");
  ASSERT_FALSE(id.empty());
  const auto event = service().WaitEvent(IsRequest("POST", "/upload/auto"));
  ASSERT_TRUE(event);
  EXPECT_TRUE(json::Bool(*event, "signature_ok"));
  const Json& parts = json::Array(*event, "parts");
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(json::Text(parts[0], "content_type"), "audio/amr");
  EXPECT_EQ(json::Int32(parts[0], "size"), static_cast<int32_t>(file.size()));
  EXPECT_EQ(json::Text(parts[1], "text"), "voice.amr");

  const CurlResult download =
      Get("https://box.brixo.test/entities/" + id, Lines(SignedHeaders(kGetSignature)));
  ASSERT_EQ(download.rc, CURLE_OK);
  EXPECT_EQ(download.status, 200);
  EXPECT_EQ(download.body, file);

  const CurlResult sized = Perform(service(), Upload("/upload", Multipart("abc")));
  EXPECT_EQ(json::Int32(json::Object(json::ParseOrNull(sized.body), "data"), "size"), 3);
  EXPECT_EQ(Get("https://box.brixo.test/entities/nope", Lines(SignedHeaders(kGetSignature))).status,
            404);
}

TEST_F(HttpsServiceTest, TruncatedMultipartGetsAnErrorReplyAndAnEvent) {
  const CurlResult result = Perform(service(), Upload("/upload", Multipart("abc", false)));
  // A broken form is no transport error: the reply arrives in full and carries code 401.
  ASSERT_EQ(result.rc, CURLE_OK);
  EXPECT_EQ(json::Int32(json::ParseOrNull(result.body), "code"), 401);
  EXPECT_TRUE(service().WaitEvent(IsEvent("error")));
}

// The service reads a form as a server that follows RFC 2046 does, so that a
// test sees what the file box would store.
TEST_F(HttpsServiceTest, AFormIsReadAsAServerReadsIt) {
  const std::string boundary = "----------V2ymHFg03ehbqgZCaKO6jy";
  const std::string part =
      "Content-Disposition: form-data; name=\"file\"; filename=\"file\"\r\n"
      "Content-Type: audio/amr\r\n\r\n";
  const std::string name = "Content-Disposition: form-data; name=\"name\"\r\n\r\nvoice.amr";
  // `first` is the head of the first part with its blank line, so a case can spoil the head or the
  // content on its own.
  const auto form = [&](const std::string& file, const std::string& first) {
    return "--" + boundary + "\r\n" + first + file + "\r\n--" + boundary + "\r\n" + name +
           "\r\n--" + boundary + "--\r\n";
  };
  const struct {
    const char* name;
    std::string body;
    int code;
    // For "abc", a bare LF and the closing boundary, the whole near miss stays content: 3 + 3 + 32
    // + 3 = 41 bytes.
    size_t fileSize;  // of the first part, when the form is read
    size_t parts;
    // Bytes after the closing delimiter. In the first case the form ends after "abc", so "rest"
    // and the whole second part are counted here and one part remains.
    int epilogue;
  } cases[] = {
      {"a delimiter line inside the file ends it",
       form("abc\r\n--" + boundary + "--\r\nrest", part), 200, 3, 1,
       static_cast<int>(
           ("rest\r\n--" + boundary + "\r\n" + name + "\r\n--" + boundary + "--\r\n").size())},
      {"the boundary after a bare LF is content", form("abc\n--" + boundary + "--\n", part), 200,
       3 + 3 + boundary.size() + 3, 2, 0},
      {"the boundary with more after it is content", form("a\r\n--" + boundary + "x\r\nb", part),
       200, 1 + 2 + 2 + boundary.size() + 1 + 3, 2, 0},
      {"blanks may pad a delimiter line",
       "--" + boundary + " \t\r\n" + part + "abc\r\n--" + boundary + "  \r\n" + name + "\r\n--" +
           boundary + "--\r\n",
       200, 3, 2, 0},
      {"a preamble", "preamble\r\n" + form("abc", part), 401, 0, 0, 0},
      {"a head line without a colon", form("abc", "Content-Disposition form-data\r\n\r\n"), 401, 0,
       0, 0},
      {"an unclosed quote", form("abc", "Content-Disposition: form-data; name=\"file\r\n\r\n"), 401,
       0, 0, 0},
      {"a part without a name", form("abc", "Content-Disposition: form-data\r\n\r\n"), 401, 0, 0,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CurlResult result = Perform(service(), Upload("/upload", c.body));
    ASSERT_EQ(result.rc, CURLE_OK);
    EXPECT_EQ(json::Int32(json::ParseOrNull(result.body), "code"), c.code);
    const auto event = service().WaitEvent(IsRequest("POST", "/upload"));
    ASSERT_TRUE(event);
    // A refused form reports no parts to look at. Its error event is taken here, so that the next
    // refused case has to produce its own.
    if (c.code != 200) {
      EXPECT_FALSE(event->contains("parts"));
      EXPECT_TRUE(service().WaitEvent(IsEvent("error")));
      continue;
    }
    const Json& parts = json::Array(*event, "parts");
    ASSERT_EQ(parts.size(), c.parts) << event->dump();
    EXPECT_EQ(json::Int64(parts[0], "size"), static_cast<int64_t>(c.fileSize));
    EXPECT_EQ(json::Int32(*event, "epilogue_size"), c.epilogue);
  }
}

TEST_F(HttpsServiceTest, AHeldRouteAnswersAfterRelease) {
  Json route = Route("GET", "/api/slow", {{"code", 200}, {"data", "late"}});
  route["hold"] = true;
  ASSERT_TRUE(json::Bool(service().Command(route), "ok"));
  // Written by the client thread and read only after join, so it needs no lock.
  CurlResult result;
  std::thread client([&] {
    CurlRequest request;
    request.url = "https://acme.brixo.test/api/slow";
    request.headers = Lines(SignedHeaders(kGetSignature));
    result = Perform(service(), request);
  });
  const auto event = service().WaitEvent(IsRequest("GET", "/api/slow"));
  // EXPECT and not ASSERT, because leaving the test before join would destroy a running
  // std::thread and end the program. Waiting for the event first makes sure that the request is
  // held before the release is sent.
  EXPECT_TRUE(event && json::Bool(*event, "held"));
  EXPECT_TRUE(json::Bool(service().Command({{"op", "release"}, {"path", "/api/slow"}}), "ok"));
  client.join();
  EXPECT_EQ(result.rc, CURLE_OK);
  EXPECT_EQ(json::Text(json::ParseOrNull(result.body), "data"), "late");
}

TEST_F(HttpsServiceTest, MisbehavingRepliesAndPorts) {
  struct Case {
    const char* name;
    Json command;
    std::string url;
    CURLcode rc;
    long status;
  };
  const std::string body = R"({"code": 200, "data": "chunks"})";
  // One name serves as path and mode. The reply is given as raw text so that the received body can
  // be compared byte for byte.
  auto mode = [&](const char* name) {
    Json route = Route("GET", std::string("/api/") + name, nullptr);
    route["raw"] = body;
    route["mode"] = name;
    route["unsigned"] = true;
    return route;
  };
  Json failing = Route("GET", "/api/failing", {{"code", 200}});
  failing["status"] = 500;
  failing["unsigned"] = true;
  // The last two cases change how the port accepts connections, and that stays in force, so they
  // must follow all cases that need a reply. They reuse the chunked route, which answered before,
  // so only the port can be the cause.
  const Case cases[] = {
      {"chunked", mode("chunked"), "https://acme.brixo.test/api/chunked", CURLE_OK, 200},
      {"cut", mode("cut"), "https://acme.brixo.test/api/cut", CURLE_PARTIAL_FILE, 200},
      {"silent", mode("silent"), "https://acme.brixo.test/api/silent", CURLE_OPERATION_TIMEDOUT, 0},
      {"status 500", failing, "https://acme.brixo.test/api/failing", CURLE_OK, 500},
      {"unknown path", nullptr, "https://acme.brixo.test/api/none", CURLE_OK, 404},
      {"unknown host", mode("chunked"), "https://other.brixo.test/api/chunked", CURLE_OK, 404},
      {"stalled accept",
       {{"op", "set"}, {"accept", "stall"}, {"port", "https"}},
       "https://acme.brixo.test/api/chunked",
       CURLE_OPERATION_TIMEDOUT,
       0},
      {"refused",
       {{"op", "set"}, {"accept", "refuse"}, {"port", "https"}},
       "https://acme.brixo.test/api/chunked",
       CURLE_COULDNT_CONNECT,
       0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    if (!test.command.is_null()) {
      ASSERT_TRUE(json::Bool(service().Command(test.command), "ok"));
    }
    CurlRequest request;
    request.url = test.url;
    // Short only where the time-out is the outcome; a reply must have time
    // for a handshake on a busy machine.
    request.timeout_ms =
        test.rc == CURLE_OPERATION_TIMEDOUT ? 500 : Scaled(std::chrono::seconds(10)).count();
    const CurlResult result = Perform(service(), request);
    EXPECT_EQ(result.rc, test.rc);
    EXPECT_EQ(result.status, test.status);
    // libcurl removes the chunk framing, so the pieces must add up to the raw text again.
    if (std::string(test.name) == "chunked") {
      EXPECT_EQ(result.body, body);
    }
  }
}

}  // namespace
}  // namespace brixo::test
