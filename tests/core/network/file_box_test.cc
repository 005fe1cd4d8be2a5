/*
 * Sends real uploads and downloads through the process-wide HttpClient to a local test service,
 * then checks both ends: the response the caller gets and the request event the service recorded.
 * The fixture installs a signed session, its helpers start a transfer, and a Caught object
 * collects the completion while the test pumps the main queue. Since client, director and queue
 * are shared by the whole process, TearDown puts back what SetUp changed. The last test runs
 * outside the fixture because it needs the state with no session.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/director/director.h"
#include "core/network/http_client.h"
#include "core/network/http_utils.h"
#include "core/user/token.h"
#include "core/utils/check.h"
#include "core/utils/main_queue.h"
#include "signed_session.h"
#include "support/log_capture.h"
#include "support/service_fixture.h"
#include "support/time_scale.h"

namespace brixo {
namespace {

using test::kExpectedWait;
using test::Scaled;

using namespace std::chrono_literals;
using test::IsEvent;
using test::IsRequest;

// Serves twice: as the prefix the content type must have, and as the length to cut off so that
// only the boundary is left.
const std::string kMultipartType = "multipart/form-data; boundary=";
const std::string kBox = "https://box.brixo.test";

// 136 bytes: 6 of magic, the values 0 to 127, then a line break. NUL, CR and LF are among them, so
// text handling on the way would show. No byte is above 127, so the content stays valid UTF-8 and
// can be compared as text in the service's JSON event. The closing line break sits right before
// the form's own, where a careless split would swallow it.
std::string VoiceBytes() {
  std::string bytes = "#!AMR\n";
  for (int c = 0; c < 128; ++c) bytes += static_cast<char>(c);
  return bytes + "\r\n";
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// One transport completion, caught on the main queue.
struct Caught {
  // Stays null until a completion hands a response over; the helpers then move it out to the test.
  std::unique_ptr<HttpResponse> response;
  int calls = 0;
  bool on_main_thread = false;

  // The callback holds a plain pointer to this object, so the object must stay in place and alive
  // until the completion has run.
  HttpClient::Completion Completion() {
    return [this](std::unique_ptr<HttpResponse> got) {
      ++calls;
      on_main_thread = MainQueue::IsMainThread();
      response = std::move(got);
    };
  }

  // Pumps until the first completion, then drains the queue so that a second one would be counted
  // too. True only for exactly one call, on the main thread, with a response.
  bool Wait() {
    const bool came = MainQueue::RunUntil([this] { return calls > 0; }, Scaled(kExpectedWait));
    MainQueue::RunUntilIdle();
    return came && calls == 1 && on_main_thread && response != nullptr;
  }
};

class FileBoxTest : public test::ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it has to be asked
    // for here before going on.
    if (HasFatalFailure()) return;
    HttpClient::SharedClient()->set_timeout(Scaled(kExpectedWait));
    test::InstallSession("acme", Token("u1", "access-u1", "xmpp-u1", "secret-u1"));
  }

  void TearDown() override {
    Director::ResetDefaultDirector(nullptr);
    // The client outlives this test, so the scaled time-out must not leak into the next one.
    HttpClient::SharedClient()->set_timeout(30s);
    ServiceFixture::TearDown();
  }

  // Waits for the completion before returning, so callers can look at the service's events at
  // once. The response is null if none came, which is why tests assert it before use.
  std::unique_ptr<HttpResponse> Upload(const std::string& path, bool is_channel = false) {
    Caught caught;
    HttpClient::SharedClient()->Upload(path, "file", "voice.amr", "c1", is_channel, true,
                                       caught.Completion());
    EXPECT_TRUE(caught.Wait());
    return std::move(caught.response);
  }

  std::unique_ptr<HttpResponse> Download(const std::string& url, const std::string& path) {
    Caught caught;
    HttpClient::SharedClient()->Download(url, path, caught.Completion());
    EXPECT_TRUE(caught.Wait());
    return std::move(caught.response);
  }

  int RequestCount() {
    int requests = 0;
    // The predicate's result counts as 0 or 1, so the sum is the number of request events.
    for (const Json& event : service().Events()) requests += IsEvent("request")(event);
    return requests;
  }
};

TEST_F(FileBoxTest, VoiceUploadArrivesByteExactWithSignedHeadersInWireOrder) {
  const std::string path = test::MakeTempDir("up") + "/voice.amr";
  WriteFile(path, VoiceBytes());
  const auto response = Upload(path);
  ASSERT_TRUE(response);
  EXPECT_TRUE(response->ok) << response->error;
  const Json reply = json::ParseOrNull(response->body);
  // The id the service gave the stored file; the download at the end asks for it.
  const std::string id = json::Text(json::Object(reply, "data"), "_id");
  EXPECT_NE(id, "");

  const auto event = service().WaitEvent(IsRequest("POST", "/upload/auto"));
  ASSERT_TRUE(event);
  EXPECT_EQ(json::Text(*event, "host"), "box.brixo.test");
  EXPECT_TRUE(json::Bool(*event, "signature_ok"));

  std::vector<std::string> names;
  std::map<std::string, std::string> values;
  for (const Json& pair : json::Array(*event, "headers")) {
    const std::string name = json::AsText(pair[0]);
    // These two are left out of the comparison, which is about the headers listed below.
    if (name == "Host" || name == "Accept") continue;
    names.push_back(name);
    values[name] = json::AsText(pair[1]);
  }
  // The order is by byte value, capitals first: "Content-Length" comes before "Content-type"
  // because L sorts before t, and both before "access-token".
  EXPECT_EQ(names, (std::vector<std::string>{"Content-Length", "Content-type", "access-token",
                                             "addition", "app-key", "client-version", "device-id",
                                             "signature", "store-from", "timestamp", "version"}));
  // Each form draws a boundary of its own, which the content type names.
  ASSERT_TRUE(values["Content-type"].starts_with(kMultipartType)) << values["Content-type"];
  const std::string boundary = values["Content-type"].substr(kMultipartType.size());
  EXPECT_EQ(boundary.size(), 32u);
  // Spelled out byte for byte: a file part, then a text part called "name". Both carry the "file"
  // passed to Upload as its second argument; "voice.amr" shows up nowhere in the form.
  const std::string expected_body =
      "--" + boundary + "\r\n" +
      "Content-Disposition: form-data; name=\"file\"; filename=\"file\"\r\n"
      "Content-Type: audio/amr\r\n\r\n" +
      VoiceBytes() + "\r\n--" + boundary + "\r\n" +
      "Content-Disposition: form-data; name=\"name\"\r\n\r\n"
      "file\r\n--" +
      boundary + "--\r\n";
  EXPECT_EQ(json::Text(*event, "body"), expected_body);
  // The length covers the form's framing as well as the file's 136 bytes.
  EXPECT_EQ(values["Content-Length"], std::to_string(expected_body.size()));
  // The number before the conversation id depends on the channel flag: 2 without it, 1 with it, as
  // the next test shows.
  EXPECT_EQ(values["addition"], "2-c1");
  // A single byte of value 1, not the digit "1".
  EXPECT_EQ(values["version"], std::string(1, '\x01'));

  // What went up comes back down unchanged.
  const std::string target = test::MakeTempDir("down") + "/voice.amr";
  const auto download = Download(kBox + "/entities/" + id, target);
  ASSERT_TRUE(download);
  EXPECT_TRUE(download->ok) << download->error;
  EXPECT_EQ(download->DownloadPath(), target);
  // The content goes to the target file only and is not kept in the response as well.
  EXPECT_EQ(download->body, "");
  EXPECT_EQ(ReadFile(target), VoiceBytes());
}

TEST_F(FileBoxTest, ChannelUploadAndEmptyFileStillGoUp) {
  const std::string path = test::MakeTempDir("up") + "/empty.amr";
  WriteFile(path, "");
  const auto response = Upload(path, true);
  ASSERT_TRUE(response);
  EXPECT_TRUE(response->ok) << response->error;
  const auto event = service().WaitEvent(IsRequest("POST", "/upload/auto"));
  ASSERT_TRUE(event);
  // An empty file still makes a part of its own, with size 0, instead of being dropped or refused.
  EXPECT_EQ(json::Int32(json::Array(*event, "parts").at(0), "size"), 0);
  for (const Json& pair : json::Array(*event, "headers")) {
    if (json::AsText(pair[0]) == "addition") {
      EXPECT_EQ(json::AsText(pair[1]), "1-c1");
    }
  }
}

TEST_F(FileBoxTest, LocalFailuresSendNothing) {
  const std::string folder = test::MakeTempDir("local");
  const std::string fifo = folder + "/voice.fifo";
  // Readable by its owner, so the refusal below comes from the kind of file and not from its
  // permissions.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    const char* name;
    std::function<std::unique_ptr<HttpResponse>()> run;
    const char* error;
  } cases[] = {
      {"missing upload file", [&] { return Upload(folder + "/missing.amr"); },
       "cannot open the file: No such file or directory"},
      {"folder as upload file", [&] { return Upload(folder); }, "not a regular file"},
      // Opened without waiting for a writer, then refused.
      {"FIFO as upload file", [&] { return Upload(fifo); }, "not a regular file"},
      {"unwritable download path",
       [&] { return Download(kBox + "/entities/x", folder + "/no/such/folder/f.amr"); },
       "cannot open download file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto response = c.run();
    ASSERT_TRUE(response);
    EXPECT_FALSE(response->ok);
    // -1 means that no HTTP status was ever received.
    EXPECT_EQ(response->status, -1);
    EXPECT_EQ(response->error, c.error);
  }
  EXPECT_EQ(RequestCount(), 0);
}

TEST_F(FileBoxTest, FailedDownloadLeavesNoFile) {
  const std::string target = test::MakeTempDir("down") + "/voice.amr";
  const auto response = Download(kBox + "/entities/000000000000000000000000", target);
  ASSERT_TRUE(response);
  EXPECT_FALSE(response->ok);
  EXPECT_EQ(response->status, 404);
  // The 404 must not leave an empty file or the error text behind under the target's name.
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(FileBoxTest, NoSecretReachesLogOrStderr) {
  test::LogCapture log;
  testing::internal::CaptureStderr();
  const std::string path = test::MakeTempDir("up") + "/voice.amr";
  WriteFile(path, VoiceBytes());
  ASSERT_TRUE(Upload(path)->ok);
  Download(kBox + "/entities/missing", test::MakeTempDir("down") + "/f");
  auto bad = std::make_unique<HttpRequest>();
  bad->type = HttpRequest::GET;
  bad->url = kBox + "/entities/x";
  // Real signed headers, so the request that is refused for its line break also has secrets it
  // could spill.
  bad->header_fields =
      HttpUtils::SharedUtils()->GenBaseRequestForCurrentTeam(HttpRequest::GET)->header_fields;
  bad->header_fields["x-note"] = "a\r\nb";
  Caught caught;
  HttpClient::SharedClient()->Send(std::move(bad), caught.Completion());
  ASSERT_TRUE(caught.Wait());
  // Read only after the upload, the download and the refused request have completed, so the output
  // of all three is searched.
  const std::string stderr_text = testing::internal::GetCapturedStderr();

  std::vector<std::string> secrets = {"access-u1", "secret-u1",
                                      test::TestServiceConfig()->app_secret()};
  for (const Json& event : service().Events()) {
    for (const Json& pair : json::Array(event, "headers")) {
      // Signatures are made per request, so they are collected from what the service received.
      if (json::AsText(pair[0]) == "signature") secrets.push_back(json::AsText(pair[1]));
    }
  }
  // Three secrets are fixed, so more than three proves that at least one signature was found. The
  // next check likewise keeps the search from passing on an empty log.
  ASSERT_GT(secrets.size(), 3u);
  ASSERT_FALSE(log.lines().empty());
  for (const std::string& secret : secrets) {
    EXPECT_EQ(stderr_text.find(secret), std::string::npos) << secret;
    for (const auto& [level, line] : log.lines()) {
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
  }
}

TEST(FileBoxWithoutSessionTest, UploadAndDownloadReportNotSignedIn) {
  Director::ResetDefaultDirector(nullptr);
  // Check failures raised while there is no session go to a handler that does nothing; the
  // previous one is put back once both transfers are over.
  const CheckHandler previous = SetCheckHandler([](const CheckFailure&) {});
  Caught upload;
  HttpClient::SharedClient()->Upload("/nonexistent", "file", "f", "c1", false, true,
                                     upload.Completion());
  // Even a failure known at once is not reported from inside Upload: the completion comes later,
  // through the main queue.
  EXPECT_EQ(upload.calls, 0);
  ASSERT_TRUE(upload.Wait());
  Caught download;
  HttpClient::SharedClient()->Download(kBox + "/entities/x", "/nonexistent", download.Completion());
  ASSERT_TRUE(download.Wait());
  SetCheckHandler(previous);
  for (const auto* response : {upload.response.get(), download.response.get()}) {
    EXPECT_FALSE(response->ok);
    EXPECT_EQ(response->status, -1);
    EXPECT_EQ(response->error, kErrorNotSignedIn);
  }
}

}  // namespace
}  // namespace brixo
