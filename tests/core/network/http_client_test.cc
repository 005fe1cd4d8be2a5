/*
 * Drives HttpClient against a local HTTPS test service and compares what the caller is told with
 * what the service saw. A test usually registers a route that fixes the reply, sends a request,
 * pumps the main queue until the completion arrives, and then looks at the response and the
 * recorded events. The cases cover methods, redirects, headers, time-outs, size limits, parallel
 * requests and idle notice, and end with certificate trust. Settings, environment and the shared
 * client belong to the whole process, so what one test changes must be undone before the next.
 */
#include "core/network/http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include "core/director/director.h"
#include "core/network/http_utils.h"
#include "core/network/transfer_watch.h"
#include "core/user/token.h"
#include "core/utils/main_queue.h"
#include "core/utils/service_config.h"
#include "signed_session.h"
#include "support/hostile_ca_files.h"
#include "support/log_capture.h"
#include "support/sanitizers.h"
#include "support/service_fixture.h"
#include "support/time_scale.h"

namespace brixo {
namespace {

using test::kExpectedWait;
using test::Scaled;

using namespace std::chrono_literals;
using test::IsEvent;
using test::IsRequest;
using test::TestService;

// Signed requests in the redirect test start from this origin, so scheme, host and port here
// decide which targets count as the same.
const std::string kHost = "https://acme.brixo.test";

// Fills the body in both forms, text and raw bytes, since which of them is sent depends on the
// request's type. The path is appended as it is, with any query.
std::unique_ptr<HttpRequest> MakeRequest(HttpRequest::Type type, const std::string& path,
                                         const std::string& body = "") {
  auto request = std::make_unique<HttpRequest>();
  request->type = type;
  request->url = kHost + path;
  request->body = body;
  request->raw_body.assign(body.begin(), body.end());
  return request;
}

// The fixture for tests with plain requests; no session is installed here, so a test that needs
// signed headers or an upload installs its own.
class HttpClientTest : public test::ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    // Without a running service the rest of the set-up has no point, and a fatal failure in the
    // base does not end this function by itself.
    if (HasFatalFailure()) return;
    HttpClient::SharedClient()->set_timeout(Scaled(kExpectedWait));
    HttpClient::SharedClient()->set_connect_timeout(Scaled(kExpectedWait));
  }

  void TearDown() override {
    Director::ResetDefaultDirector(nullptr);
    // Both time-outs go back to 30 seconds because the shared client lives on into the next test.
    HttpClient::SharedClient()->set_timeout(30s);
    HttpClient::SharedClient()->set_connect_timeout(30s);
    ServiceFixture::TearDown();
  }

  // An unsigned route of the test service.
  void Route(const std::string& method, const std::string& path, Json fields) {
    fields["op"] = "route";
    fields["method"] = method;
    fields["path"] = path;
    fields["unsigned"] = true;
    // A failed assertion leaves only this helper; the test itself carries on and would then miss
    // its route.
    ASSERT_TRUE(json::Bool(service().Command(fields), "ok"));
  }

  // Sends and pumps the main queue until the one completion came.
  std::unique_ptr<HttpResponse> SendAndWait(std::unique_ptr<HttpRequest> request,
                                            HttpClient* client = HttpClient::SharedClient()) {
    std::unique_ptr<HttpResponse> response;
    int calls = 0;
    // The callback writes to locals of this function by reference, which holds because the
    // function stays here pumping until the callback has run.
    client->Send(std::move(request), [&](std::unique_ptr<HttpResponse> got) {
      EXPECT_TRUE(MainQueue::IsMainThread());
      ++calls;
      response = std::move(got);
    });
    EXPECT_TRUE(MainQueue::RunUntil([&] { return calls > 0; }, Scaled(60s)));
    // Drains what is still queued, so that a second completion would be counted and fail the check
    // below.
    MainQueue::RunUntilIdle();
    EXPECT_EQ(calls, 1);
    return response;
  }

  // Names `path` as the settings' CA file for the requests that follow.
  static void TrustCaFile(const std::string& path) {
    // Settings are shared as a constant object, so a change means copying the current ones,
    // setting the one value and installing the copy as a whole.
    ServiceConfig config = *ServiceConfig::Current();
    ASSERT_TRUE(config.Set("ca_file", path, "test"));
    ServiceConfig::Install(std::make_shared<const ServiceConfig>(std::move(config)));
  }

  // Whether a request to the routed probe succeeds.
  bool Probe() { return SendAndWait(MakeRequest(HttpRequest::GET, "/api/probe"))->ok; }

  // Whether any request reached the service, proven by a later one arriving alone.
  bool OnlyProbeArrived() {
    // Counts each request event recorded so far, so it fits only tests whose earlier requests were
    // all meant to stay home: the sum is 1 when the probe is the only one.
    Route("GET", "/api/probe", {{"body", {{"code", 200}}}});
    const auto probe = SendAndWait(MakeRequest(HttpRequest::GET, "/api/probe"));
    int requests = 0;
    for (const Json& event : service().Events()) requests += IsEvent("request")(event);
    return probe->ok && requests == 1;
  }

  static std::map<std::string, std::string> Headers(const Json& event) {
    std::map<std::string, std::string> headers;
    for (const Json& pair : json::Array(event, "headers")) {
      headers[json::AsText(pair[0])] = json::AsText(pair[1]);
    }
    return headers;
  }
};

TEST_F(HttpClientTest, OkReplyCarriesBodyAndSendsTheRequestBody) {
  // A DELETE never carries its text body.
  const struct {
    // Each row is sent with the same body; the last column is what may reach the service, which is
    // nothing for GET and DELETE.
    HttpRequest::Type type;
    const char* method;
    const char* sent_body;
  } cases[] = {
      {HttpRequest::GET, "GET", ""},
      {HttpRequest::POST, "POST", "{\"a\": 1}"},
      {HttpRequest::PUT, "PUT", "{\"a\": 1}"},
      {HttpRequest::DELETE, "DELETE", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    // The reply names its method, so an answer meant for another row would be noticed.
    Route(c.method, "/api/echo", {{"body", {{"code", 200}, {"data", c.method}}}});
    const auto response = SendAndWait(MakeRequest(c.type, "/api/echo", "{\"a\": 1}"));
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->ok);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->error, "");
    const Json reply = json::ParseOrNull(response->body);
    EXPECT_EQ(json::Text(reply, "data"), c.method);
    EXPECT_EQ(std::string(response->raw_body.begin(), response->raw_body.end()), response->body);
    // The response hands the request back, so a completion can tell which one it belongs to.
    ASSERT_TRUE(response->request);
    EXPECT_EQ(response->request->url, kHost + "/api/echo");

    const auto event = service().WaitEvent(IsRequest(c.method, "/api/echo"));
    ASSERT_TRUE(event);
    EXPECT_EQ(json::Text(*event, "body"), c.sent_body);
  }
}

TEST_F(HttpClientTest, StatusOtherThan200FailsWithEmptyBodyAndError) {
  // 201 and 204 are successes in HTTP but failures here: only 200 counts as ok.
  for (const int status : {201, 204, 400, 404, 500}) {
    SCOPED_TRACE(status);
    Route("GET", "/api/status", {{"status", status}, {"body", {{"code", 200}}}});
    const auto response = SendAndWait(MakeRequest(HttpRequest::GET, "/api/status"));
    ASSERT_TRUE(response);
    EXPECT_FALSE(response->ok);
    EXPECT_EQ(response->status, status);
    EXPECT_EQ(response->body, "");
    EXPECT_TRUE(response->raw_body.empty());
    // The status tells this failure; the error text is for transfers that broke off or were
    // refused without a usable reply.
    EXPECT_EQ(response->error, "");
  }
}

TEST_F(HttpClientTest, OnlyGetAndDeleteFollowRedirects) {
  // The same target is routed for each method, so whether it is reached depends on the client and
  // not on a missing route.
  const Json moved = {{"status", 302}, {"headers", {{"Location", kHost + "/api/target"}}}};
  for (const char* method : {"GET", "POST", "PUT", "DELETE"}) {
    Route(method, "/api/moved", moved);
    Route(method, "/api/target", {{"body", {{"code", 200}}}});
  }
  const struct {
    HttpRequest::Type type;
    bool follows;
  } cases[] = {
      {HttpRequest::GET, true},  {HttpRequest::DELETE, true},  {HttpRequest::POST, false},
      {HttpRequest::PUT, false}, {HttpRequest::UPLOAD, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const auto response = SendAndWait(MakeRequest(c.type, "/api/moved", "{}"));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->ok, c.follows);
    // A redirect that is not followed is reported as it came, with its own 302.
    EXPECT_EQ(response->status, c.follows ? 200 : 302);
    EXPECT_EQ(response->body, c.follows ? "{\"code\": 200}" : "");
  }
  // The redirected DELETE arrives as a DELETE; it is not turned into a GET on the way.
  EXPECT_TRUE(service().TakeEvent(IsRequest("DELETE", "/api/target")));
  EXPECT_FALSE(service().TakeEvent(IsRequest("POST", "/api/target")));
}

TEST_F(HttpClientTest, SignedRedirectsStayOnTheSameSchemeHostAndPort) {
  // Gives the requests below signed headers, which is what must not travel to another origin.
  test::InstallSession("acme", Token("u1", "access-u1", "xmpp-u1", "secret-u1"));
  // Port 8443 of the team host reaches the service too: a redirect followed
  // there would arrive, where a refused one never leaves.
  ServiceConfig config = *service().Config();
  std::string entries = "acme.brixo.test:8443:127.0.0.1:" + std::to_string(service().https_port());
  for (const std::string& entry : config.connect_to()) entries += "," + entry;
  ASSERT_TRUE(config.Set("connect_to", entries, "test"));
  ServiceConfig::Install(std::make_shared<const ServiceConfig>(std::move(config)));
  const struct {
    const char* location;
    bool follows;
  } cases[] = {
      {"https://acme.brixo.test/api/landing", true},
      {"/api/landing", true},
      {"https://ACME.brixo.test:443/api/landing", true},
      {"https://other.brixo.test/api/landing", false},
      {"https://acme.brixo.test:8443/api/landing", false},
      // Port 443 so that the plain request would reach the service if it were made.
      {"http://acme.brixo.test:443/api/landing", false},
  };
  for (const auto type : {HttpRequest::GET, HttpRequest::DELETE}) {
    const std::string method = type == HttpRequest::GET ? "GET" : "DELETE";
    Route(method, "/api/landing", {{"body", {{"code", 200}}}});
    for (const auto& c : cases) {
      SCOPED_TRACE(method + " to " + c.location);
      Route(method, "/api/away", {{"status", 302}, {"headers", {{"Location", c.location}}}});
      std::string problem;
      // Built by the same code that signs the client's own calls; only type and address are
      // replaced afterwards.
      auto request = HttpUtils::SharedUtils()->GenBaseRequestForCurrentTeam(type, &problem);
      ASSERT_TRUE(request) << problem;
      request->type = type;
      request->url = kHost + "/api/away";
      const auto response = SendAndWait(std::move(request));
      ASSERT_TRUE(response);
      EXPECT_EQ(response->ok, c.follows);
      // The refused rows end with the 302 itself, so the caller sees a reply and not a transport
      // error.
      EXPECT_EQ(response->status, c.follows ? 200 : 302);
      EXPECT_EQ(response->body, c.follows ? "{\"code\": 200}" : "");
      // Taking the event also removes it, so a landing from one row cannot be mistaken for one in
      // the next.
      EXPECT_EQ(static_cast<bool>(service().TakeEvent(IsRequest(method, "/api/landing"))),
                c.follows);
    }
  }
  // Nothing reached another host, not even without its headers.
  for (const Json& event : service().Events()) {
    if (IsEvent("request")(event)) {
      EXPECT_EQ(json::Text(event, "host"), "acme.brixo.test");
    }
    EXPECT_FALSE(IsEvent("error")(event)) << event.dump();
  }
}

TEST_F(HttpClientTest, ThePathGoesOutAsGiven) {
  // URL handling commonly folds dot segments, which would turn "/api/a/../b" into "/api/b". The
  // route is registered under the literal path, so a rewritten one would not be the path expected
  // below. The encoded dots must stay encoded too.
  for (const char* path : {"/api/a/../b", "/api/./c", "/api/%2E%2E"}) {
    SCOPED_TRACE(path);
    Route("GET", path, {{"body", {{"code", 200}}}});
    const auto response = SendAndWait(MakeRequest(HttpRequest::GET, path));
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->ok) << response->status;
    EXPECT_TRUE(service().TakeEvent(IsRequest("GET", path)));
  }
}

TEST_F(HttpClientTest, ReplyModesEachCompleteOnce) {
  const struct {
    const char* mode;
    bool ok;
  } cases[] = {{"chunked", true}, {"cut", false}, {"silent", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // Only the reply that never comes runs into the time-out: a short one.
    HttpClient::SharedClient()->set_timeout(
        std::string(c.mode) == "silent" ? Scaled(2s) : Scaled(kExpectedWait));
    Route("GET", "/api/mode", {{"mode", c.mode}, {"body", {{"code", 200}, {"data", "abcdef"}}}});
    const auto response = SendAndWait(MakeRequest(HttpRequest::GET, "/api/mode"));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->ok, c.ok);
    // Only a complete reply delivers its body. For the cut one, whatever arrived before the break
    // is dropped, so the caller never handles half an answer.
    if (c.ok) {
      EXPECT_EQ(response->body, "{\"code\": 200, \"data\": \"abcdef\"}");
    } else {
      EXPECT_EQ(response->body, "");
      EXPECT_NE(response->error, "");
    }
  }
}

// A reply that trickles below the floor fails like a silent one, however
// long it would go on; a reply above it is not cut, however long it takes.
TEST_F(HttpClientTest, RepliesUnderTheSpeedFloorFailAsTooSlow) {
  const struct {
    const char* mode;
    int interval_ms;
    bool ok;
  } cases[] = {
      {"trickle", 100, false}, {"silent", 0, false}, {"slow", 0, true}, {"normal", 0, true}};
  // A client of its own, so the speed floor set below does not reach the shared one.
  HttpClient client;
  // Far longer than the floor's window, so a slow reply is ended by the floor and not by this
  // time-out.
  client.set_timeout(Scaled(60s));
  // Ten bytes a second trickle; a slow reply sends its halves a moment apart.
  client.set_low_speed_limit(100, Scaled(500ms));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    Json route = {{"mode", c.mode}, {"body", {{"code", 200}, {"data", "abcdef"}}}};
    if (c.interval_ms > 0) route["interval_ms"] = c.interval_ms;
    Route("GET", "/api/floor", route);
    const auto response = SendAndWait(MakeRequest(HttpRequest::GET, "/api/floor"), &client);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->ok, c.ok);
    // The trickling reply does send bytes and the silent one sends none, yet both end with the
    // same error.
    EXPECT_EQ(response->error, c.ok ? "" : TransferWatch::kTooSlow);
  }
}

// The peak resident size of this process so far, from /proc/self/status.
long PeakMemoryMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The number follows the six characters of the label and is in KiB; stol skips the blanks
    // before it. A line with 204800 kB gives 200.
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
  }
  return -1;
}

TEST_F(HttpClientTest, AReplyPastTheLimitFailsOnceAsTooLarge) {
  // Well over the limit of 32 MiB, which is 33,554,432 bytes.
  constexpr long kFiftyMegabytes = 50'000'000;
  // With a length up front, and in chunks without one.
  for (const char* mode : {"normal", "chunked"}) {
    SCOPED_TRACE(mode);
    Route("GET", "/api/huge", {{"mode", mode}, {"filler", kFiftyMegabytes}});
    const auto response = SendAndWait(MakeRequest(HttpRequest::GET, "/api/huge"));
    ASSERT_TRUE(response);
    EXPECT_FALSE(response->ok);
    EXPECT_EQ(response->error, "reply too large");
    // Nothing of an oversized reply is passed on, not even the part that fitted.
    EXPECT_TRUE(response->body.empty());
  }
  // This is the highest mark of the whole process, earlier tests included, so the bound below
  // leaves room above a single reply. It is read before the large reply that is allowed.
  const long peak = PeakMemoryMiB();
  std::printf("peak memory: %ld MiB\n", peak);
  // Sanitizers add much memory of their own, so the bound says nothing about the client in such a
  // build.
  if (!test::kSanitized) {
    EXPECT_LT(peak, 200);
  }
  // A reply just under the limit still arrives whole.
  Route("GET", "/api/large", {{"mode", "chunked"}, {"filler", 32 * 1024 * 1024 - 64}});
  const auto large = SendAndWait(MakeRequest(HttpRequest::GET, "/api/large"));
  ASSERT_TRUE(large);
  EXPECT_TRUE(large->ok) << large->error;
  // The service wraps the filler in 25 more bytes. With 64 taken off and 25 added, the body ends
  // 39 bytes under 32 MiB.
  EXPECT_EQ(large->body.size(), 32u * 1024 * 1024 - 64 + 25);
}

TEST_F(HttpClientTest, HeadersGoOutAsGivenAndEmptyOnesAreLeftOut) {
  Route("GET", "/api/headers", {{"body", {{"code", 200}}}});
  auto request = MakeRequest(HttpRequest::GET, "/api/headers");
  // The two spellings differ only in case and are kept as separate headers; neither replaces the
  // other.
  request->AddValueToHttpHeaderField("Content-type", "application/json");
  request->AddValueToHttpHeaderField("Content-Type", "text/plain");
  request->AddValueToHttpHeaderField("empty", "");
  request->AddValueToHttpHeaderField("version", std::string(1, '\x01'));
  ASSERT_TRUE(SendAndWait(std::move(request))->ok);

  const auto event = service().WaitEvent(IsRequest("GET", "/api/headers"));
  ASSERT_TRUE(event);
  std::vector<std::pair<std::string, std::string>> ours;
  for (const Json& pair : json::Array(*event, "headers")) {
    const std::string name = json::AsText(pair[0]);
    if (name != "Host" && name != "Accept") ours.emplace_back(name, json::AsText(pair[1]));
  }
  // The order is by byte value and not by insertion: "Content-Type" was added second but comes
  // first, since T sorts before t. The header with no value is missing altogether.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Content-Type", "text/plain"},
      {"Content-type", "application/json"},
      {"version", std::string(1, '\x01')},
  };
  EXPECT_EQ(ours, expected);
}

TEST_F(HttpClientTest, LineBreakInHeaderFailsWithoutTransfer) {
  // Covers both a full CR LF and a bare LF, and a break in the name as well as in the value.
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"x-note", "a\r\nX-Injected: 1"}, {"x-note", "a\nb"}, {"x-bad\r\nname", "v"}}) {
    auto request = MakeRequest(HttpRequest::POST, "/api/probe", "{}");
    request->AddValueToHttpHeaderField(name, value);
    const auto response = SendAndWait(std::move(request));
    ASSERT_TRUE(response);
    EXPECT_FALSE(response->ok);
    // The request is refused before any connection, so there is no status to report. The
    // completion still comes, once and through the queue.
    EXPECT_EQ(response->status, -1);
    EXPECT_EQ(response->error, "invalid header");
  }
  EXPECT_TRUE(OnlyProbeArrived());
}

TEST_F(HttpClientTest, UnknownTypeIsRefusedAndLogged) {
  test::LogCapture log;
  for (const int type : {6, 7, -1}) {
    auto request = MakeRequest(HttpRequest::GET, "/api/probe");
    // None of these numbers is a type the client knows; the cast gets them past the compiler to
    // the check at run time.
    request->type = static_cast<HttpRequest::Type>(type);
    const auto response = SendAndWait(std::move(request));
    ASSERT_TRUE(response);
    EXPECT_FALSE(response->ok);
    EXPECT_EQ(response->status, -1);
  }
  int refusals = 0;
  for (const auto& [level, line] : log.lines()) {
    // Matches the whole line, so the count below shows exactly one such line for each of the three
    // refusals.
    refusals += line == "HTTPClient: Unsupported HTTP method";
  }
  EXPECT_EQ(refusals, 3);
  EXPECT_TRUE(OnlyProbeArrived());
}

TEST_F(HttpClientTest, ParallelRequestsCompleteOnceEachOnTheMainThread) {
  Route("GET", "/api/many", {{"body", {{"code", 200}}}});
  constexpr int kRequests = 20;
  // Keyed by request, so a request that completes twice raises its own count and not the map's
  // size. The wait therefore ends only when 20 different requests are done, and the loop at the
  // end finds any repeat or gap.
  std::map<int, int> completions;
  const auto main_thread = std::this_thread::get_id();
  for (int i = 0; i < kRequests; ++i) {
    HttpClient::SharedClient()->Send(
        MakeRequest(HttpRequest::GET, "/api/many?n=" + std::to_string(i)),
        [&, i](std::unique_ptr<HttpResponse> response) {
          EXPECT_EQ(std::this_thread::get_id(), main_thread);
          EXPECT_TRUE(response->ok);
          ++completions[i];
        });
  }
  EXPECT_TRUE(MainQueue::RunUntil([&] { return static_cast<int>(completions.size()) == kRequests; },
                                  Scaled(kExpectedWait)));
  MainQueue::RunUntilIdle();
  for (int i = 0; i < kRequests; ++i) EXPECT_EQ(completions[i], 1) << i;
}

// Every request shares one transfer loop: a reply held back holds none of
// the others, whichever client sent them, and a client may go before its
// requests end. Each completes once, the held one when the service answers.
TEST_F(HttpClientTest, RequestsBesideAHeldOneFinishAndOutliveTheirClient) {
  Route("GET", "/api/held", {{"hold", true}, {"body", {{"code", 200}, {"data", "late"}}}});
  Route("GET", "/api/quick", {{"body", {{"code", 200}}}});
  constexpr int kQuick = 12;
  std::map<std::string, int> calls;
  std::map<std::string, bool> ok;
  // Makes a completion that records under its own copy of the name. The maps are held by reference
  // and are declared outside the block in which the client dies.
  auto count = [&](const std::string& name) {
    return [&, name](std::unique_ptr<HttpResponse> response) {
      EXPECT_TRUE(MainQueue::IsMainThread());
      ++calls[name];
      ok[name] = response->ok;
    };
  };
  {
    // Destroyed at the end of this block, while the held request is still open and the quick ones
    // may be too.
    HttpClient gone;
    gone.set_timeout(Scaled(60s));
    gone.Send(MakeRequest(HttpRequest::GET, "/api/held"), count("held"));
    // Makes sure the held request is really under way before the others are sent; otherwise they
    // might simply have overtaken it.
    ASSERT_TRUE(service().WaitEvent(IsRequest("GET", "/api/held")));
    for (int i = 0; i < kQuick; ++i) {
      // Even numbers go through the client that is about to go, odd ones through the shared
      // client, six each.
      HttpClient* client = i % 2 == 0 ? &gone : HttpClient::SharedClient();
      client->Send(MakeRequest(HttpRequest::GET, "/api/quick?n=" + std::to_string(i)),
                   count("quick " + std::to_string(i)));
    }
  }
  EXPECT_TRUE(MainQueue::RunUntil([&] { return static_cast<int>(calls.size()) == kQuick; },
                                  Scaled(kExpectedWait)));
  // The 12 entries are thus the quick requests alone: the held one cannot finish before the
  // release below.
  EXPECT_EQ(calls.count("held"), 0u);
  ASSERT_TRUE(json::Bool(
      service().Command({{"op", "release"}, {"method", "GET"}, {"path", "/api/held"}}), "ok"));
  EXPECT_TRUE(MainQueue::RunUntil([&] { return calls.count("held") > 0; }, Scaled(kExpectedWait)));
  MainQueue::RunUntilIdle();
  // 13 names in the end, the 12 quick ones and the held one; the loop then checks that each came
  // once and succeeded, its client gone or not.
  EXPECT_EQ(calls.size(), static_cast<size_t>(kQuick + 1));
  for (const auto& [name, times] : calls) {
    EXPECT_EQ(times, 1) << name;
    EXPECT_TRUE(ok[name]) << name;
  }
}

// A trickling reply under the floor fails alone: the slow replies beside it
// on the same loop go on and finish.
TEST_F(HttpClientTest, ATricklingReplyFailsWithoutHoldingTheOthers) {
  Route("GET", "/api/trickle",
        {{"mode", "trickle"}, {"interval_ms", 100}, {"body", {{"code", 200}, {"data", "abcdef"}}}});
  Route("GET", "/api/slow", {{"mode", "slow"}, {"body", {{"code", 200}, {"data", "abcdef"}}}});
  // One client for all three, so the floor applies to the slow replies as well as to the trickling
  // one.
  HttpClient client;
  client.set_timeout(Scaled(60s));
  client.set_low_speed_limit(100, Scaled(500ms));
  std::map<std::string, std::unique_ptr<HttpResponse>> responses;
  // The query gives the second slow request its own key in the map; both are served by the same
  // route.
  const std::vector<std::string> paths = {"/api/trickle", "/api/slow", "/api/slow?again"};
  for (const std::string& path : paths) {
    client.Send(MakeRequest(HttpRequest::GET, path),
                [&, path](std::unique_ptr<HttpResponse> got) { responses[path] = std::move(got); });
  }
  EXPECT_TRUE(MainQueue::RunUntil([&] { return responses.size() == paths.size(); }, Scaled(60s)));
  ASSERT_EQ(responses.size(), paths.size());
  // The floor ends the one transfer that stays below it, without touching the transfers beside it.
  EXPECT_EQ(responses["/api/trickle"]->error, TransferWatch::kTooSlow);
  EXPECT_TRUE(responses["/api/slow"]->ok);
  EXPECT_TRUE(responses["/api/slow?again"]->ok);
}

// A certificate of another CA, or of the test CA for another host: neither a
// request nor an upload reaches the service, and each fails once.
// WhenIdle waits for every request of the process, a held one too, and for
// the completions before it: one that sends again defers it. It runs once.
TEST_F(HttpClientTest, WhenIdleRunsOnceAfterTheLastRequestAndItsCompletion) {
  Route("GET", "/api/held", {{"hold", true}, {"body", {{"code", 200}}}});
  Route("GET", "/api/quick", {{"body", {{"code", 200}}}});
  HttpClient& client = *HttpClient::SharedClient();
  std::map<std::string, int> done;
  // The name is copied into the completion, which runs long after this call has returned.
  const auto count = [&done](const std::string& name) {
    return [&done, name](std::unique_ptr<HttpResponse>) { ++done[name]; };
  };
  int idle = 0;
  std::map<std::string, int> done_when_idle;
  // Takes a copy of the counts at the moment of the call, so the checks see what had completed by
  // then and not what came later.
  const auto note_idle = [&] {
    EXPECT_TRUE(MainQueue::IsMainThread());
    ++idle;
    done_when_idle = done;
  };

  client.Send(MakeRequest(HttpRequest::GET, "/api/quick"), [&](std::unique_ptr<HttpResponse>) {
    ++done["first"];
    // Sent from within a completion: at this point the first request is over, so a notice that
    // looked only at running transfers could come too early.
    client.Send(MakeRequest(HttpRequest::GET, "/api/quick?n=2"), count("sent again"));
  });
  HttpClient::WhenIdle(note_idle);
  // The wait's first look then comes before the completion on the queue.
  HttpClient::WaitForRunningRequests(Scaled(kExpectedWait));
  ASSERT_TRUE(MainQueue::RunUntil([&] { return idle > 0; }, Scaled(kExpectedWait)));
  // Both entries must be there: the notice waited for the completion that sent again and for the
  // request it sent.
  EXPECT_EQ(done_when_idle, (std::map<std::string, int>{{"first", 1}, {"sent again", 1}}));

  client.set_timeout(Scaled(60s));
  client.Send(MakeRequest(HttpRequest::GET, "/api/held"), count("held"));
  ASSERT_TRUE(service().WaitEvent(IsRequest("GET", "/api/held")));
  // Registered while the held request is open, so this second notice has to wait for its release.
  HttpClient::WhenIdle(note_idle);
  client.Send(MakeRequest(HttpRequest::GET, "/api/quick?n=3"), count("beside"));
  ASSERT_TRUE(MainQueue::RunUntil([&] { return done["beside"] > 0; }, Scaled(kExpectedWait)));
  // Gives a notice that came too early the chance to run, so the unchanged count below means
  // something.
  MainQueue::RunUntilIdle();
  EXPECT_EQ(idle, 1);
  ASSERT_TRUE(json::Bool(
      service().Command({{"op", "release"}, {"method", "GET"}, {"path", "/api/held"}}), "ok"));
  ASSERT_TRUE(MainQueue::RunUntil([&] { return idle > 1; }, Scaled(kExpectedWait)));
  EXPECT_EQ(done_when_idle["held"], 1);
  MainQueue::RunUntilIdle();
  // After draining once more the count is still 2: one call for each registration.
  EXPECT_EQ(idle, 2);
}

// The CA file is read at every connection and only its content counts: one
// replaced in place, its times put back, takes effect with the next request,
// and so does one that cannot be read.
TEST_F(HttpClientTest, TheCaFileTakesEffectByItsContentAtTheNextRequest) {
  Route("GET", "/api/probe", {{"body", {{"code", 200}}}});
  const std::string path = test::MakeTempDir("trust") + "/ca.pem";
  std::filesystem::copy_file(TestService::CaFile(), path);
  // Overwrites the file under the same path and puts its old modification time back, so path and
  // time give no hint of the change. The file has to exist already, because its time is read
  // first.
  const auto replace = [&path](const std::string& source) {
    const auto written = std::filesystem::last_write_time(path);
    std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::last_write_time(path, written);
  };
  const auto refusal = [this] {
    return SendAndWait(MakeRequest(HttpRequest::GET, "/api/probe"))->refusal;
  };

  TrustCaFile(path);
  EXPECT_TRUE(Probe());
  replace(TestService::OtherCaFile());
  // The new file is well formed but its authority did not sign the service's certificate, so the
  // issuer is at fault and not the file.
  EXPECT_EQ(refusal(), TlsRefusal::kUntrustedIssuer);
  replace(TestService::CaFile());
  EXPECT_TRUE(Probe());
  std::filesystem::remove(path);
  // A named file that is gone fails the request; the client does not quietly go on without it.
  EXPECT_EQ(refusal(), TlsRefusal::kCaFileUnreadable);
  // Creates the file anew with text that holds no certificate, which counts as unreadable as well.
  // It also gives the next replacement a file to overwrite.
  std::ofstream(path) << "no certificate here\n";
  EXPECT_EQ(refusal(), TlsRefusal::kCaFileUnreadable);
  replace(TestService::CaFile());
  EXPECT_TRUE(Probe());
}

// A CA file that is no regular file under the bound is refused at once, as
// the CA file's fault, and only that request fails: the next one, once a good
// file is named, is answered.
TEST_F(HttpClientTest, AHostileCaFileFailsOnlyItsRequestsAndAGoodOneServesTheNext) {
  Route("GET", "/api/probe", {{"body", {{"code", 200}}}});
  for (const test::HostileCaFile& file : test::HostileCaFiles()) {
    SCOPED_TRACE(file.name);
    // Installed for one request only; the good file named right after it shows that the bad one
    // leaves nothing behind.
    TrustCaFile(file.path);
    EXPECT_EQ(SendAndWait(MakeRequest(HttpRequest::GET, "/api/probe"))->refusal,
              TlsRefusal::kCaFileUnreadable);
    TrustCaFile(TestService::CaFile());
    EXPECT_TRUE(Probe());
  }
}

// The system's folder is judged by its files, not its name: an authority
// taken out of it is refused from the next request on, and trusted again
// once it is back.
TEST_F(HttpClientTest, ACaTakenOutOfTheSystemFolderIsRefusedAtTheNextRequest) {
  Route("GET", "/api/probe", {{"body", {{"code", 200}}}});
  const std::string folder = TestService::AuthorityFolderWith(TestService::CaFile());
  // Takes the folder's first entry and keeps its full path, so the authority can go back under
  // exactly the same name.
  const std::filesystem::path authority = std::filesystem::directory_iterator(folder)->path();
  const std::string kept = test::MakeTempDir("kept") + "/ca.pem";
  // OpenSSL reads this variable for its default certificate folder, so this folder stands in for
  // the system's.
  setenv("SSL_CERT_DIR", folder.c_str(), 1);
  TrustCaFile("");
  EXPECT_TRUE(Probe());
  // The folder stays in place and keeps its name; only its content changes.
  std::filesystem::rename(authority, kept);
  EXPECT_EQ(SendAndWait(MakeRequest(HttpRequest::GET, "/api/probe"))->refusal,
            TlsRefusal::kUntrustedIssuer);
  std::filesystem::copy_file(kept, authority);
  EXPECT_TRUE(Probe());
  // The environment belongs to the process, so later tests would otherwise look in this folder as
  // well.
  unsetenv("SSL_CERT_DIR");
}

// The settings' CA file is an extra authority: the system's stay trusted.
TEST_F(HttpClientTest, TheCaFileIsTrustedBesideTheSystemsAuthorities) {
  Route("GET", "/api/probe", {{"body", {{"code", 200}}}});
  const std::string extra = test::MakeTempDir("extra") + "/other.pem";
  // The extra authority is not the one behind the service's certificate, so a success below can
  // come only from the system's folder.
  std::filesystem::copy_file(TestService::OtherCaFile(), extra);

  setenv("SSL_CERT_DIR", TestService::AuthorityFolderWith(TestService::CaFile()).c_str(), 1);
  TrustCaFile(extra);
  EXPECT_TRUE(Probe());
  TrustCaFile("");
  EXPECT_TRUE(Probe());
  unsetenv("SSL_CERT_DIR");
  std::filesystem::copy_file(extra, extra + ".again");
  TrustCaFile(extra + ".again");
  EXPECT_FALSE(Probe());
}

// Runs the same test once for each bad certificate, with the service presenting the one given as
// parameter.
class HttpClientUntrustedTest : public HttpClientTest,
                                public testing::WithParamInterface<TestService::Certificate> {
 protected:
  // Starts from the base fixture's options and changes the certificate alone, so that is the only
  // reason for a refusal.
  TestService::Options Options() const override {
    TestService::Options options = HttpClientTest::Options();
    options.certificate = GetParam();
    return options;
  }

  void TearDown() override {
    Director::ResetDefaultDirector(nullptr);
    HttpClientTest::TearDown();
  }

  static void ExpectRefused(const HttpResponse* response) {
    // Ends this helper before a null response would be read below; the calling test goes on.
    ASSERT_NE(response, nullptr);
    EXPECT_FALSE(response->ok);
    EXPECT_EQ(response->status, -1);
    EXPECT_NE(response->error, "");
    // Each certificate must be refused for its own reason: an unknown authority, a name that does
    // not match, or, for the remaining case, its expiry.
    EXPECT_EQ(response->refusal,
              GetParam() == TestService::Certificate::kOtherCa     ? TlsRefusal::kUntrustedIssuer
              : GetParam() == TestService::Certificate::kWrongHost ? TlsRefusal::kWrongName
                                                                   : TlsRefusal::kExpired);
  }
};

TEST_P(HttpClientUntrustedTest, RequestsAndUploadsAreRefused) {
  // The response is a temporary that lives until the end of the statement, so the raw pointer is
  // good for the whole call.
  ExpectRefused(SendAndWait(MakeRequest(HttpRequest::GET, "/api/probe")).get());

  // An upload without a session fails as not signed in before it connects, which would hide the
  // refusal this test is about.
  test::InstallSession("acme", Token("u1", "access-u1", "xmpp-u1", "secret-u1"));
  const std::string path = test::MakeTempDir("upload") + "/voice.amr";
  // A real file, since a missing one would be refused locally with an error of its own.
  std::ofstream(path, std::ios::binary) << "#!AMR\n";
  std::unique_ptr<HttpResponse> uploaded;
  int calls = 0;
  HttpClient::SharedClient()->Upload(path, "file", "voice.amr", "c1", false, true,
                                     [&](std::unique_ptr<HttpResponse> response) {
                                       EXPECT_TRUE(MainQueue::IsMainThread());
                                       ++calls;
                                       uploaded = std::move(response);
                                     });
  EXPECT_TRUE(MainQueue::RunUntil([&] { return calls > 0; }, Scaled(kExpectedWait)));
  MainQueue::RunUntilIdle();
  EXPECT_EQ(calls, 1);
  ExpectRefused(uploaded.get());
  // One look after both attempts: the handshake failed each time, so neither the request nor the
  // file's bytes were sent.
  EXPECT_FALSE(service().TakeEvent(IsEvent("request")));
}

INSTANTIATE_TEST_SUITE_P(Certificates, HttpClientUntrustedTest,
                         testing::Values(TestService::Certificate::kOtherCa,
                                         TestService::Certificate::kWrongHost,
                                         TestService::Certificate::kExpired),
                         [](const auto& info) {
                           // The names become part of the test's name, where GoogleTest allows
                           // only letters, digits and underscores, and each must be different.
                           switch (info.param) {
                             case TestService::Certificate::kOtherCa:
                               return "OtherCa";
                             case TestService::Certificate::kWrongHost:
                               return "WrongHost";
                             default:
                               return "Expired";
                           }
                         });

}  // namespace
}  // namespace brixo
