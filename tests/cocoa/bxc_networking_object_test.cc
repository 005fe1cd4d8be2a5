/*
 * Runs uploads and downloads of BXCNetworkingObject against a local test service and compares what
 * the service received with what the handlers were given. A test sets a route or a reading mode,
 * starts a task, then pumps the main queue, since handlers and progress arrive there and nothing
 * comes until it runs. Completion and DataCompletion record the handler's calls, while the
 * service's events tell which headers and form parts arrived. Objects under test and their records
 * live on the test's stack, so a test has to wait for its handler before they go out of scope, or
 * destroy the object on purpose.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cocoa/BXCFileOffer.h"
#include "cocoa/BXCNetworkingObject.h"
#include "cocoa/Utils/BXCUtils.h"
#include "core/api/web_api_fixture.h"
#include "core/network/file_body_reader.h"
#include "core/network/http_client.h"
#include "core/utils/main_queue.h"
#include "support/seeded_draw.h"
#include "support/test_environment.h"
#include "support/time_scale.h"

namespace brixo::test {
namespace {

using namespace std::chrono_literals;

const std::string kMultipartType = "multipart/form-data; boundary=";
// Bytes the service reports as text: a NUL and a line break, valid UTF-8.
const std::vector<uint8_t> kUploadBytes = {'P', 'N', 'G', 0, '\r', '\n', 0xc3, 0xa9};

// One handler call as the test saw it.
struct Completion {
  // Counts calls instead of noting just that one came, so that a handler called twice fails Wait.
  int calls = 0;
  bool onMainThread = false;
  BXCURLResponse response;
  std::optional<BXCError> error;
  std::string responseData;
  // A copy taken inside the handler. The shared progress could still move afterwards and would
  // hide a completion that came before the last step.
  BXCProgress progressAtCompletion;

  // The handler keeps this record, the object and the progress pointer by address, so all three
  // must outlive the upload. The progress comes as a pointer to the shared pointer because the
  // upload call fills it in only after this handler has been made.
  BXCUploadCompletionHandler Handler(const BXCNetworkingObject& object,
                                     const std::shared_ptr<BXCProgress>* progress = nullptr) {
    return [this, &object, progress](const BXCURLResponse& got,
                                     const std::optional<BXCError>& failure) {
      ++calls;
      onMainThread = MainQueue::IsMainThread();
      response = got;
      error = failure;
      // The reply's bytes are not an argument of an upload's handler; they are read from the
      // object and copied while the handler runs.
      const std::vector<uint8_t>& data = object.responseData();
      responseData.assign(data.begin(), data.end());
      if (progress != nullptr && *progress) progressAtCompletion = **progress;
    };
  }

  // The deadline only ends a broken test: a sanitizer build reads a 50 MB
  // reply slowly on a loaded machine.
  bool Wait(const std::function<void()>& meanwhile = nullptr) {
    const bool came = MainQueue::RunUntil(
        [this, &meanwhile] {
          // Runs on every check of the condition, which lets a test keep draining the service's
          // events while the upload is under way.
          if (meanwhile) meanwhile();
          return calls > 0;
        },
        Scaled(60s));
    // Runs whatever is still queued after the first call, so that a second call is counted before
    // the check for exactly one.
    MainQueue::RunUntilIdle();
    return came && calls == 1 && onMainThread;
  }
};

std::string Text(const std::vector<uint8_t>& bytes) {
  // The length comes from the vector, so the NUL that is the fourth byte of kUploadBytes does not
  // end the string.
  return std::string(bytes.begin(), bytes.end());
}

// The boundary the request's one content type names; empty without one.
std::string BoundaryOf(const Json& request) {
  const std::vector<std::string> types = HeaderValues(request, "Content-Type");
  // A second Content-Type header gives an empty boundary too, so the body comparison in the tests
  // then fails.
  if (types.size() != 1 || !types.front().starts_with(kMultipartType)) return "";
  return types.front().substr(kMultipartType.size());
}

// Builds the whole form by hand: the file part, then the name part, then the closing delimiter.
// fileName and extension must be given as they appear on the wire, already joined and escaped. The
// line break before a delimiter belongs to the delimiter and not to the part's bytes. An empty
// extension leaves the type as "image/".
std::string ExpectedBody(const std::string& boundary, const std::string& fileName,
                         const std::string& extension, const std::string& name,
                         const std::string& file = Text(kUploadBytes)) {
  return "--" + boundary + "\r\n" + "Content-Disposition: form-data; name=\"file\"; filename=\"" +
         fileName + "\"\r\n" + "Content-Type: image/" + extension + "\r\n\r\n" + file + "\r\n--" +
         boundary + "\r\n" + "Content-Disposition: form-data; name=\"name\"\r\n\r\n" + name +
         "\r\n--" + boundary + "--\r\n";
}

class BXCNetworkingObjectTest : public WebApiTest {
 protected:
  void SetUp() override {
    WebApiTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so without this check
    // SignIn would run on a half-made fixture.
    if (HasFatalFailure()) return;
    SignIn();
  }

  uint64_t Upload(BXCNetworkingObject& object, BXCUploadCompletionHandler handler,
                  std::shared_ptr<BXCProgress>* progress = nullptr,
                  const std::map<std::string, std::string>& headers = {{"addition", "1-c1"}},
                  const std::string& name = "a") {
    // The image name "a" and the extension "png" make the file name "a.png", while "t" is the
    // value of the form's second part.
    return object.uploadTaskForImageData(kUploadBytes, name, "t", "png", headers, progress,
                                         std::move(handler));
  }

  void BoxRoute(Json fields) {
    fields["host"] = kBoxHost;
    Route("POST", "/upload", std::move(fields));
  }

  // The upload ended without a reply: code -1 and the transport's text.
  static void ExpectNoReply(Completion& completion) {
    // ASSERT leaves just this helper when it fails, and the calling test goes on with its next
    // line.
    ASSERT_TRUE(completion.Wait());
    EXPECT_EQ(completion.response.statusCode, 0);
    ASSERT_TRUE(completion.error.has_value());
    EXPECT_EQ(completion.error->code, -1);
    EXPECT_EQ(completion.error->domain, BXC_OS_STATUS_ERROR_DOMAIN);
    EXPECT_NE(completion.error->localizedDescription, "");
    EXPECT_TRUE(completion.responseData.empty());
  }

  int RequestCount() { return static_cast<int>(RequestEvents().size()); }
};

TEST_F(BXCNetworkingObjectTest, SendsTheSignedFormWithOneMultipartTypeAndReportsProgress) {
  BXCNetworkingObject object;
  std::shared_ptr<BXCProgress> progress;
  Completion completion;
  // The first upload of a new object has the number 1, and the progress is filled in before the
  // call returns.
  EXPECT_EQ(Upload(object, completion.Handler(object, &progress), &progress), 1u);
  ASSERT_NE(progress, nullptr);
  ASSERT_TRUE(completion.Wait());

  const Json request = RequestEvent("POST", "/upload");
  const std::string boundary = BoundaryOf(request);
  // Ten dashes and 22 random letters and digits.
  EXPECT_TRUE(std::regex_match(boundary, std::regex("-{10}[0-9A-Za-z]{22}"))) << boundary;
  const std::string body = ExpectedBody(boundary, "a.png", "png", "t");
  EXPECT_EQ(completion.response.statusCode, 200);
  EXPECT_EQ(completion.error, std::nullopt);
  const Json reply = json::ParseOrNull(completion.responseData);
  // The service answers with the size of the file part, the 8 bytes of kUploadBytes, and not with
  // that of the whole body.
  EXPECT_EQ(json::Int64(json::Object(reply, "data"), "size"),
            static_cast<int64_t>(kUploadBytes.size()));
  // Progress counts the whole body, delimiters and part headers included, so its total is larger
  // than the file.
  EXPECT_EQ(progress->totalUnitCount, static_cast<int64_t>(body.size()));
  EXPECT_EQ(progress->completedUnitCount, progress->totalUnitCount);
  EXPECT_EQ(completion.progressAtCompletion.completedUnitCount, progress->totalUnitCount);

  EXPECT_EQ(json::Text(request, "host"), kBoxHost);
  EXPECT_TRUE(json::Bool(request, "signature_ok"));
  EXPECT_EQ(json::Text(request, "body"), body);
  EXPECT_EQ(HeaderValues(request, "Content-Length"),
            std::vector<std::string>{std::to_string(body.size())});
  EXPECT_EQ(HeaderValues(request, "addition"), std::vector<std::string>{"1-c1"});
  // An Expect header would ask the server for an interim answer before the body is sent; none may
  // go out.
  EXPECT_EQ(HeaderValues(request, "Expect"), std::vector<std::string>{});
  // The session's token travels with the upload although the caller passed no such header.
  EXPECT_EQ(HeaderValues(request, "access-token"), std::vector<std::string>{"access-u1"});
}

void WriteText(const std::string& path, const std::string& bytes) {
  // The temporary stream is closed at the end of the statement, so the bytes are in the file when
  // the function returns. An existing file is replaced.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Both roads send one form: bytes from memory, or the same bytes from a file.
TEST_F(BXCNetworkingObjectTest, FromMemoryOrFromAFileTheFormIsOneAndNamedWithOneExtension) {
  const std::string folder = MakeTempDir("form");
  // The extension is added just when the name does not end in it already: "notes.py" with "py"
  // stays as it is, "archive.tar" with "gz" becomes "archive.tar.gz", and "README" with none gets
  // no dot.
  const struct {
    const char* name;
    const char* extension;
    const char* fileName;
    std::string bytes;
  } cases[] = {
      {"a", "png", "a.png", Text(kUploadBytes)},
      {"notes.py", "py", "notes.py", "print('hi')\n"},
      {"shot.png", "png", "shot.png", Text(kUploadBytes)},
      {"README", "", "README", ""},
      {"archive.tar", "gz", "archive.tar.gz", std::string(20000, 'z')},
  };
  for (const auto& c : cases) {
    for (const bool fromFile : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (fromFile ? " from a file" : " from memory"));
      const std::string path = folder + "/" + c.name;
      WriteText(path, c.bytes);
      BXCNetworkingObject object;
      std::shared_ptr<BXCProgress> progress;
      Completion completion;
      if (fromFile) {
        object.uploadTaskForFile(BXCFileOffer::examine(path), c.name, "t", c.extension,
                                 {{"addition", "1-c1"}}, &progress,
                                 completion.Handler(object, &progress));
      } else {
        object.uploadTaskForImageData(std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()), c.name,
                                      "t", c.extension, {{"addition", "1-c1"}}, &progress,
                                      completion.Handler(object, &progress));
      }
      ASSERT_TRUE(completion.Wait());
      EXPECT_EQ(completion.response.statusCode, 200);
      EXPECT_EQ(completion.error, std::nullopt);

      const Json request = RequestEvent("POST", "/upload");
      // The part's type is made from the extension whatever the file is, so the script is expected
      // as "image/py" on both roads.
      const std::string body =
          ExpectedBody(BoundaryOf(request), c.fileName, c.extension, "t", c.bytes);
      EXPECT_TRUE(json::Bool(request, "signature_ok"));
      EXPECT_EQ(json::Text(request, "body"), body);
      EXPECT_EQ(HeaderValues(request, "Content-Length"),
                std::vector<std::string>{std::to_string(body.size())});
      EXPECT_EQ(HeaderValues(request, "Expect"), std::vector<std::string>{});
      EXPECT_EQ(progress->totalUnitCount, static_cast<int64_t>(body.size()));
      EXPECT_EQ(completion.progressAtCompletion.completedUnitCount,
                static_cast<int64_t>(body.size()));
    }
  }
}

// The service holds the body while the file is changed, so the change falls
// in the middle of the upload.
TEST_F(BXCNetworkingObjectTest, AFileThatIsNoLongerWhatWasOpenedFailsTheUpload) {
  const std::string folder = MakeTempDir("changing");
  const std::string fifo = folder + "/pipe";
  // Opening a FIFO for reading normally blocks until someone writes to it. Nobody does here, so
  // the case also shows that the examination does not hang.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // An empty function stands for no change; the loop tests for it before waiting for a held body.
  const std::function<void(const std::string&)> unchanged;
  const struct {
    const char* name;
    // An empty path asks the loop to make the large file itself, as the cases do that change it
    // midway.
    std::string path;
    std::function<void(const std::string&)> change;
    std::string error;
  } cases[] = {
      {"a folder", folder, unchanged, "not a regular file"},
      {"a FIFO", fifo, unchanged, "not a regular file"},
      {"a missing file", folder + "/missing", unchanged,
       "cannot open the file: No such file or directory"},
      {"a file that grows", "",
       [](const std::string& path) { std::ofstream(path, std::ios::app) << 'x'; },
       FileBodyReader::kChanged},
      {"a file cut short", "",
       [](const std::string& path) { ASSERT_EQ(truncate(path.c_str(), 1 << 20), 0); },
       FileBodyReader::kChanged},
      {"a file removed", "", [](const std::string& path) { std::filesystem::remove(path); },
       FileBodyReader::kRemoved},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = c.path;
    if (path.empty()) {
      // Far more than the sockets buffer, so most of it is still to read.
      path = folder + "/large.bin";
      // Makes the file anew for each case, because the one before has grown it, cut it or removed
      // it, and truncate needs a file that exists.
      WriteText(path, "");
      // Extends the empty file to 64 MiB of zeros without writing them out.
      ASSERT_EQ(truncate(path.c_str(), 64 << 20), 0);
      ASSERT_TRUE(json::Bool(service().Command({{"op", "set"}, {"read", "hold"}}), "ok"));
    }
    BXCNetworkingObject object;
    Completion completion;
    object.uploadTaskForFile(BXCFileOffer::examine(path), "large", "t", "bin", {}, nullptr,
                             completion.Handler(object));
    if (c.change) {
      // The order matters: the event shows that the upload has begun, the change is then made
      // while the service is not reading, and only after that may the rest of the body flow.
      ASSERT_TRUE(service().WaitEvent(IsEvent("body_held")));
      c.change(path);
      ASSERT_TRUE(json::Bool(service().Command({{"op", "set"}, {"read", "normal"}}), "ok"));
    }
    ASSERT_TRUE(completion.Wait());
    EXPECT_EQ(completion.response.statusCode, 0);
    // Every case ends in the same error code, whether the file was refused at the start or changed
    // midway; just the text tells them apart.
    EXPECT_EQ(completion.error, (BXCError{BXC_OS_STATUS_ERROR_DOMAIN,
                                          BXCNetworkingObject::kUploadFileErrorCode, c.error}));
  }
  // Not even the uploads whose body had begun to arrive count as a request.
  EXPECT_EQ(RequestCount(), 0);
}

TEST(BXCProgressTest, FractionCompletedIsZeroWithoutATotal) {
  const struct {
    BXCProgress progress;
    // The total comes first: {4, 1} is one of four, 0.25. Without a total the fraction is 0 even
    // with 5 units done, so nothing is divided by zero.
    double fraction;
  } cases[] = {{{0, 0}, 0}, {{0, 5}, 0}, {{4, 1}, 0.25}, {{3, 3}, 1}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.progress.fractionCompleted(), c.fraction);
}

TEST_F(BXCNetworkingObjectTest, ProgressOfALargeUploadReachesTheObserverRisingAndThinnedOut) {
  // The service takes the body in steps, so the upload moves many times.
  ASSERT_TRUE(json::Bool(service().Command({{"op", "set"}, {"read", "slow"}}), "ok"));
  struct Call {
    std::chrono::steady_clock::time_point at;
    BXCProgress progress;
    bool onMainThread;
  };
  std::vector<Call> calls;
  BXCNetworkingObject object;
  // Set before the upload starts, so that the observer also hears the opening step of 0 bytes.
  object.setUploadProgressObserver([&calls](const BXCProgress& progress) {
    calls.push_back({std::chrono::steady_clock::now(), progress, MainQueue::IsMainThread()});
  });
  std::shared_ptr<BXCProgress> progress;
  size_t callsAtCompletion = 0;
  int64_t status = 0;
  object.uploadTaskForImageData(
      std::vector<uint8_t>(1 << 20, 'x'), "big", "t", "png", {}, &progress,
      [&](const BXCURLResponse& response, const std::optional<BXCError>&) {
        status = response.statusCode;
        // Kept to be compared with the final number of calls: a progress call that came after the
        // completion would make the two differ.
        callsAtCompletion = calls.size();
      });
  std::set<int64_t> steps;
  ASSERT_TRUE(MainQueue::RunUntil(
      [&] {
        // Notes each different count the shared progress shows between tasks, for comparison with
        // the number of observer calls.
        steps.insert(progress->completedUnitCount);
        return status != 0;
      },
      Scaled(20s)));
  MainQueue::RunUntilIdle();

  EXPECT_EQ(status, 200);
  const Json request = RequestEvent("POST", "/upload");
  const Json& parts = json::Array(request, "parts");
  ASSERT_FALSE(parts.empty());
  EXPECT_EQ(json::Int64(parts.at(0), "size"), 1 << 20);
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(callsAtCompletion, calls.size()) << "the last call comes before the completion";
  // The main queue carries only the newest step, so a busy GUI thread may see
  // no more steps than the observer was told of; never fewer.
  EXPECT_GE(steps.size(), calls.size()) << "the observer heard of a step never reached";
  EXPECT_EQ(calls.front().progress.completedUnitCount, 0);
  EXPECT_DOUBLE_EQ(calls.back().progress.fractionCompleted(), 1.0);
  EXPECT_GT(calls.back().progress.totalUnitCount, 1 << 20);
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(calls[i].onMainThread);
    if (i == 0) continue;
    EXPECT_GT(calls[i].progress.completedUnitCount, calls[i - 1].progress.completedUnitCount);
    // The last call is free of the 50 ms spacing, since the end of the upload must be told however
    // soon it follows the step before.
    if (i + 1 < calls.size()) {
      EXPECT_GE(calls[i].at - calls[i - 1].at, 50ms);
    }
  }
}

// A main queue that runs nothing until the test pumps it: a GUI thread
// busy through a whole upload.
class HeldMainQueue : public MainQueue::Executor {
 public:
  void Post(MainQueue::Task task) override {
    const std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  // Drops the delay: a delayed task joins the end of the same queue and runs in its turn when the
  // test pumps it.
  void PostAfter(std::chrono::milliseconds, MainQueue::Task task) override {
    Post(std::move(task));
  }
  bool IsMainThread() const override { return std::this_thread::get_id() == main_; }

  size_t waiting() {
    const std::lock_guard lock(mutex_);
    return tasks_.size();
  }
  void runAll() {
    // Asks again after each task, so tasks posted by a running task are run as well.
    while (waiting() > 0) {
      MainQueue::Task task;
      {
        // The lock covers just the taking of the task. A task that posts another would otherwise
        // lock the same mutex twice on one thread and hang.
        const std::lock_guard lock(mutex_);
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }

 private:
  // Taken when the object is made, so the queue must be built on the thread that is to count as
  // the main one.
  const std::thread::id main_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::deque<MainQueue::Task> tasks_;
};

// The worker's progress reaches the main queue as one task waiting at a
// time, carrying the newest count: an upload of many steps leaves a busy
// GUI thread a task or two to run, not one for each step.
TEST_F(BXCNetworkingObjectTest, ProgressOfAnUploadWaitsOnTheMainQueueAsOneTask) {
  ASSERT_TRUE(json::Bool(service().Command({{"op", "set"}, {"read", "slow"}}), "ok"));
  const auto held = std::make_shared<HeldMainQueue>();
  // Installed before the upload starts, so that everything the upload posts is held here.
  MainQueue::Install(held);
  BXCNetworkingObject object;
  std::shared_ptr<BXCProgress> progress;
  int64_t status = 0;
  object.uploadTaskForImageData(
      std::vector<uint8_t>(1 << 20, 'x'), "big", "t", "png", {}, &progress,
      [&status](const BXCURLResponse& response, const std::optional<BXCError>&) {
        status = response.statusCode;
      });
  RequestEvent("POST", "/upload");
  // Once the transfers are done, the reply waits behind what the upload posted.
  HttpClient::WaitForRunningRequests(Scaled(20s));
  // Three is an upper bound for the whole upload. With a task for each step, a body of 1 MiB read
  // slowly would leave far more waiting.
  EXPECT_LE(held->waiting(), 3u);
  // The held tasks must run before the queue is taken out, because the status is set by one of
  // them and nothing else in the test would run it.
  held->runAll();
  MainQueue::Install(nullptr);
  EXPECT_EQ(status, 200);
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->completedUnitCount, progress->totalUnitCount);
  EXPECT_GT(progress->totalUnitCount, 1 << 20);
}

TEST_F(BXCNetworkingObjectTest, QuotesAndLineBreaksOfTheFileNameAndExtensionAreEscaped) {
  // The extension lands in two headers, the file name and the part's type, so it must be escaped
  // in both. Unescaped, the line break in the second case would start a header of its own inside
  // the part.
  const struct {
    const char* name;
    const char* extension;
    const char* fileName;
    const char* escapedExtension;
  } cases[] = {
      {"a\"b\r\nc", "png", "a%22b%0D%0Ac.png", "png"},
      {"a", "png\r\nX-Evil: 1\"", "a.png%0D%0AX-Evil: 1%22", "png%0D%0AX-Evil: 1%22"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extension);
    BXCNetworkingObject object;
    Completion completion;
    object.uploadTaskForImageData(kUploadBytes, c.name, "t", c.extension, {}, nullptr,
                                  completion.Handler(object));
    ASSERT_TRUE(completion.Wait());
    EXPECT_EQ(completion.response.statusCode, 200);
    const Json request = RequestEvent("POST", "/upload");
    EXPECT_EQ(json::Text(request, "body"),
              ExpectedBody(BoundaryOf(request), c.fileName, c.escapedExtension, "t"));
    // The service's parser hands the file name back still escaped, which shows that it saw one
    // header line and one quoted value.
    EXPECT_EQ(json::Text(json::Array(request, "parts").at(0), "filename"), c.fileName);
  }
}

// The boundary the file box's forms once all used: a file or a name could
// hold it and cut its part short.
const std::string kOldBoundary = "----------V2ymHFg03ehbqgZCaKO6jy";

std::string Hex(const unsigned char* bytes, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (size_t i = 0; i < size; ++i) {
    // The high half of the byte comes first: 0xa9 gives "a9".
    hex += kDigits[bytes[i] >> 4];
    hex += kDigits[bytes[i] & 15];
  }
  return hex;
}

std::string Sha256(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  return Hex(digest, size);
}

std::string FromBase64(const std::string& text) {
  // Four characters hold three bytes, so this is room enough for the decoded text with its padding
  // counted.
  std::string bytes(text.size() / 4 * 3, '\0');
  const int size = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                   reinterpret_cast<const unsigned char*>(text.data()),
                                   static_cast<int>(text.size()));
  if (size < 0) return "<not base64>";
  // EVP_DecodeBlock counts the padding as zero bytes. "QQ==" decodes to 3 bytes, and taking off 2
  // leaves the single "A".
  const size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
  bytes.resize(static_cast<size_t>(size) - padding);
  return bytes;
}

// A text the service reports as `key`, or as `key`_base64 when it is not UTF-8.
std::string Reported(const Json& part, const std::string& key) {
  if (part.contains(key + "_base64")) return FromBase64(json::Text(part, key + "_base64"));
  return json::Text(part, key);
}

// The digest of a part's bytes, however the service reports them.
std::string ReportedDigest(const Json& part) {
  // A digest given by the service is used as it is; otherwise the bytes are rebuilt from their
  // base64 or plain text and hashed here, so both forms compare alike.
  if (part.contains("text_sha256")) return json::Text(part, "text_sha256");
  return Sha256(part.contains("base64") ? FromBase64(json::Text(part, "base64"))
                                        : json::Text(part, "text"));
}

// A header parameter as browsers write one: quotes and line breaks as %22,
// %0D and %0A, nothing else changed.
std::string Escaped(const std::string& text) {
  std::string escaped;
  // A percent sign is left alone, so a name that already holds "%22" looks the same as one whose
  // quote was escaped.
  for (const char c : text) {
    escaped += c == '"' ? "%22" : c == '\r' ? "%0D" : c == '\n' ? "%0A" : std::string(1, c);
  }
  return escaped;
}

// What a file name must arrive as: its last part after either separator.
std::string LastPart(const std::string& name) {
  // Both separators count on every platform: "a/b\c" gives "c". What is left may be no name at
  // all, as after "../../" or for "..", and then "file" stands in for it.
  const size_t separator = name.find_last_of("/\\");
  const std::string last = separator == std::string::npos ? name : name.substr(separator + 1);
  return last.empty() || last == "." || last == ".." ? "file" : last;
}

// Draws files and names from pieces a multipart reader could mistake for its
// own syntax: delimiters of old and earlier boundaries with every line end,
// quotes, line breaks, separators, bytes that are not UTF-8.
class FormPieces {
 public:
  // The same seed draws the same files and names, so a failing round can be repeated.
  explicit FormPieces(uint32_t seed) : draw_(seed) {}

  std::string File(const std::vector<std::string>& boundaries) {
    std::string file;
    // Draws no pieces on purpose now and then, so that empty files are tried as well.
    const int pieces = draw_.Below(8) == 0 ? 0 : draw_.Below(14);
    for (int i = 0; i < pieces; ++i) {
      switch (draw_.Below(4)) {
        case 0:
          file += draw_.RandomBytes(draw_.Below(4) == 0 ? 40000 : 300);
          break;
        case 1:
          file += draw_.Pick({"\r\n", "\n", "\r", "--", "\r\n\r\n", ""});
          break;
        // Takes every value other than 0 and 1, so that delimiter lookalikes are drawn often, with
        // right and wrong line ends on either side.
        default:
          file += draw_.Pick({"\r\n", "\n", "\r", ""}) + DelimiterLike(draw_.Pick(boundaries)) +
                  draw_.Pick({"\r\n", "\n", "\r", "", "  \r\n", "--\r\n"});
      }
    }
    return file;
  }

  std::string Name(const std::vector<std::string>& boundaries) {
    std::string name;
    const int pieces = draw_.Below(6);
    for (int i = 0; i < pieces; ++i) {
      // The whole list is built before one piece is picked, so its last entry draws a boundary
      // every time, chosen or not. Adding or removing an entry therefore changes all that a seed
      // draws afterwards.
      name += draw_.Pick({"report",
                          ".pdf",
                          "\"",
                          "\r\n",
                          "\r",
                          "\n",
                          "/",
                          "\\",
                          "..",
                          ".",
                          "../../",
                          "\xff\xfe",
                          "\xc3\xa9",
                          "\xe2\x80\xae",
                          ";",
                          "=",
                          "%",
                          "%22",
                          "%0D%0A",
                          "\t",
                          " ",
                          "\xe6\x97\xa5\xe6\x9c\xac",
                          "\xf0\x9f\x8e\xb8",
                          "Content-Disposition: form-data; name=\"evil\"",
                          "\r\n--" + draw_.Pick(boundaries) + "\r\n"});
    }
    return name;
  }

 private:
  std::string DelimiterLike(const std::string& boundary) {
    // A real delimiter, a closing one, and near misses: no dashes, a missing first character, a
    // single dash. The boundary must not be empty, because substr(1) would throw.
    return draw_.Pick({"--" + boundary, "--" + boundary + "--", boundary, "--" + boundary.substr(1),
                       "-" + boundary});
  }

  SeededDraw draw_;
};

// Whatever the file holds and whatever the names are, the service reads
// exactly two parts: the file's bytes whole under a folder-free file name,
// and the name as given, byte for byte.
TEST_F(BXCNetworkingObjectTest, AnyFileAndAnyNamesArriveAsExactlyTheTwoPartsOfTheForm) {
  constexpr uint32_t kSeed = 20261216;
  FormPieces pieces(kSeed);
  const std::string folder = MakeTempDir("property");
  // Grows by the boundary of each round, so later files and names hold delimiters that were really
  // used. A fixed boundary, or one that repeats, would then cut a part short.
  std::vector<std::string> boundaries = {kOldBoundary};
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("seed " + std::to_string(kSeed) + ", round " + std::to_string(round));
    const std::string file = pieces.File(boundaries);
    const std::string imageName = pieces.Name(boundaries);
    const std::string customName = pieces.Name(boundaries);
    BXCNetworkingObject object;
    Completion completion;
    // Even rounds send from a file on disk and odd ones from memory, so both roads meet the same
    // kinds of content.
    if (round % 2 == 0) {
      const std::string path = folder + "/upload" + std::to_string(round);
      WriteText(path, file);
      object.uploadTaskForFile(BXCFileOffer::examine(path), imageName, customName, "bin", {},
                               nullptr, completion.Handler(object));
    } else {
      object.uploadTaskForImageData(std::vector<uint8_t>(file.begin(), file.end()), imageName,
                                    customName, "bin", {}, nullptr, completion.Handler(object));
    }
    // Reports of bodies this large would fill the service's pipe unread.
    ASSERT_TRUE(completion.Wait([this] { service().ReadAvailableEvents(); }));
    // The message after the check is evaluated only when the check fails, which is when there is
    // an error to read.
    ASSERT_EQ(completion.error, std::nullopt) << completion.error->localizedDescription;
    EXPECT_EQ(completion.response.statusCode, 200);

    const Json request = RequestEvent("POST", "/upload");
    const std::string boundary = BoundaryOf(request);
    EXPECT_EQ(std::count(boundaries.begin(), boundaries.end(), boundary), 0) << boundary;
    boundaries.push_back(boundary);
    // Nothing may follow the closing delimiter; bytes left over there would mean that the form
    // ended too early.
    EXPECT_FALSE(request.contains("epilogue_size")) << request.dump();
    const Json& parts = json::Array(request, "parts");
    ASSERT_EQ(parts.size(), 2u) << request.dump();
    EXPECT_EQ(Reported(parts.at(0), "name"), "file");
    EXPECT_EQ(Reported(parts.at(1), "name"), "name");
    EXPECT_EQ(json::Int64(parts.at(0), "size"), static_cast<int64_t>(file.size()));
    // Size and digest together prove the file arrived whole, without printing its bytes on
    // failure.
    EXPECT_EQ(ReportedDigest(parts.at(0)), Sha256(file));

    const std::string fileName = Reported(parts.at(0), "filename");
    // The service reports the value either as text or as base64. The absent one adds nothing, so
    // the sum is the value in both cases.
    const std::string name =
        json::Text(parts.at(1), "text") + FromBase64(json::Text(parts.at(1), "base64"));
    EXPECT_EQ(fileName.find_first_of("/\\\"\r\n"), std::string::npos) << fileName;
    // The extension joins the name before its folders go.
    EXPECT_EQ(fileName,
              Escaped(LastPart(imageName.ends_with(".bin") ? imageName : imageName + ".bin")));
    // The name is a part's content and not a header parameter, so its quotes, line breaks and
    // separators must arrive unescaped.
    EXPECT_EQ(name, customName);
  }
}

TEST_F(BXCNetworkingObjectTest, HeaderLineBreakOrNoSessionFailsWithoutSending) {
  const struct {
    const char* name;
    std::map<std::string, std::string> headers;
    bool signedIn;
    const char* text;
  } cases[] = {
      {"CR in a value", {{"addition", "1-c1\r\nX-Injected: 1"}}, true, "invalid header"},
      {"LF in a name", {{"add\nition", "1-c1"}}, true, "invalid header"},
      {"no session", {{"addition", "1-c1"}}, false, "not signed in"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Nothing signs in again afterwards, so the case without a session has to stay the last one.
    if (!c.signedIn) Director::ResetDefaultDirector(nullptr);
    BXCNetworkingObject object;
    Completion completion;
    Upload(object, completion.Handler(object), nullptr, c.headers);
    // Even an upload refused before anything is sent reports through the main queue, once, and not
    // from within the call itself.
    ASSERT_TRUE(completion.Wait());
    EXPECT_EQ(completion.response.statusCode, 0);
    EXPECT_EQ(completion.error, (BXCError{BXC_OS_STATUS_ERROR_DOMAIN, -1, c.text}));
  }
  // The line breaks are caught before a connection carries them, so the service sees no request
  // from any case.
  EXPECT_EQ(RequestCount(), 0);
}

TEST_F(BXCNetworkingObjectTest, RepliesReachTheHandlerWholeWhateverTheirStatus) {
  const std::string reply = R"({"code": 200, "data": {"id": "X", "size": 12}})";
  const struct {
    const char* name;
    Json route;
    int64_t status;
  } cases[] = {
      {"chunked", {{"raw", reply}, {"mode", "chunked"}}, 200},
      {"server error", {{"raw", reply}, {"status", 500}, {"mode", "normal"}}, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BoxRoute(c.route);
    BXCNetworkingObject object;
    Completion completion;
    Upload(object, completion.Handler(object));
    ASSERT_TRUE(completion.Wait());
    EXPECT_EQ(completion.response.statusCode, c.status);
    // An HTTP error status is still a reply: the handler gets status 500 and the body, while the
    // error is kept for transfers that failed.
    EXPECT_EQ(completion.error, std::nullopt);
    EXPECT_EQ(completion.responseData, reply);
  }
}

TEST_F(BXCNetworkingObjectTest, AReplyPastTheLimitReachesTheHandlerAsAnError) {
  // A normal reply can announce its length ahead, but a chunked one cannot, so its size must be
  // counted while it comes in.
  for (const char* mode : {"normal", "chunked"}) {
    SCOPED_TRACE(mode);
    BoxRoute({{"filler", 50'000'000}, {"mode", mode}});
    BXCNetworkingObject object;
    Completion completion;
    Upload(object, completion.Handler(object));
    ASSERT_TRUE(completion.Wait());
    EXPECT_EQ(completion.error, (BXCError{BXC_OS_STATUS_ERROR_DOMAIN, -1, "reply too large"}));
    // The part already received is dropped, so no caller can take a cut reply for a whole one.
    EXPECT_TRUE(completion.responseData.empty());
  }
}

TEST_F(BXCNetworkingObjectTest, EachUploadCallsItsOwnHandlerOnceAndAnEmptyOneTheLastGiven) {
  // The held replies keep all three uploads under way at once, so a handler stored once for the
  // whole object would be overwritten and noticed.
  BoxRoute({{"raw", R"({"code": 200, "data": {"id": "X"}})"}, {"hold", true}});
  BXCNetworkingObject object;
  Completion first;
  Completion second;
  Upload(object, first.Handler(object));
  Upload(object, second.Handler(object));
  Upload(object, nullptr);
  // All three must have arrived before the release, so that one release answers every one of them.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(service().WaitEvent(IsRequest("POST", "/upload")));
  ASSERT_TRUE(json::Bool(
      service().Command(
          {{"op", "release"}, {"method", "POST"}, {"path", "/upload"}, {"host", kBoxHost}}),
      "ok"));
  EXPECT_TRUE(
      MainQueue::RunUntil([&] { return first.calls + second.calls == 3; }, Scaled(kExpectedWait)));
  // Gives a fourth call the chance to show itself before the two counts are compared.
  MainQueue::RunUntilIdle();
  EXPECT_EQ(first.calls, 1);
  // Two calls: its own upload and the third one, whose empty handler falls back to the last one
  // given.
  EXPECT_EQ(second.calls, 2);
}

TEST_F(BXCNetworkingObjectTest, AStalledReplyFailsAfterTheLowSpeedTime) {
  BoxRoute({{"mode", "silent"}});
  BXCNetworkingObject object;
  // Far above what a waiting reply delivers, so the stall shows within a second.
  object.setLowSpeedLimit(1 << 20, 1s);
  Completion completion;
  Upload(object, completion.Handler(object));
  ExpectNoReply(completion);
}

TEST_F(BXCNetworkingObjectTest, AnUploadOfAFrontThatWentAwayCallsNothing) {
  BoxRoute({{"raw", R"({"code": 200})"}, {"hold", true}});
  // The handler holds a copy of this pointer. Once the test lets go of its own, the weak pointer
  // expires exactly when the last copy of the handler is destroyed.
  auto handlerAlive = std::make_shared<int>(0);
  const std::weak_ptr<int> watch = handlerAlive;
  int calls = 0;
  {
    BXCNetworkingObject object;
    std::shared_ptr<BXCProgress> progress;
    Upload(
        object,
        [handlerAlive, &calls](const BXCURLResponse&, const std::optional<BXCError>&) { ++calls; },
        &progress);
    handlerAlive.reset();
    // The request must be with the service before the object goes, so that the object is destroyed
    // in the middle of a transfer.
    ASSERT_TRUE(service().WaitEvent(IsRequest("POST", "/upload")));
  }
  service().Command(
      {{"op", "release"}, {"method", "POST"}, {"path", "/upload"}, {"host", kBoxHost}});
  // Waits for the handler to be destroyed instead of for a call that must not come. Checking the
  // count earlier would pass even if the call were still on its way.
  EXPECT_TRUE(MainQueue::RunUntil([&] { return watch.expired(); }, Scaled(kExpectedWait)));
  MainQueue::RunUntilIdle();
  EXPECT_EQ(calls, 0);
}

TEST_F(BXCNetworkingObjectTest, ARefusedConnectionReachesTheHandlerAsAnError) {
  // Only the https port refuses connections; the command itself still has to be answered with ok.
  ASSERT_TRUE(json::Bool(
      service().Command({{"op", "set"}, {"accept", "refuse"}, {"port", "https"}}), "ok"));
  BXCNetworkingObject object;
  Completion completion;
  Upload(object, completion.Handler(object));
  ExpectNoReply(completion);
}

std::string Base64(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t left = bytes.size() - i;
    // Joins up to three bytes into 24 bits. Missing bytes count as zero, and the checks on left
    // keep the reads inside the vector.
    const uint32_t chunk = (uint32_t{bytes[i]} << 16) |
                           (left > 1 ? uint32_t{bytes[i + 1]} << 8 : 0) |
                           (left > 2 ? uint32_t{bytes[i + 2]} : 0);
    for (size_t digit = 0; digit < 4; ++digit) {
      // One byte left gives two digits and "==", two bytes give three digits and "=". So {0}
      // becomes "AA==", and {0xff, 0xfe, 0} fills a whole group as "//4A".
      text += digit <= left ? kDigits[(chunk >> (18 - 6 * digit)) & 63] : '=';
    }
  }
  return text;
}

// One download as its handler saw it.
struct DataCompletion {
  int calls = 0;
  bool onMainThread = false;
  BXCURLResponse response;
  std::vector<uint8_t> data;
  std::optional<BXCError> error;

  // Unlike an upload, a download hands its bytes over as an argument. The handler writes into this
  // record by address, so the record must stay in place until the call has come.
  BXCDataCompletionHandler Handler() {
    return [this](const BXCURLResponse& got, std::vector<uint8_t> bytes,
                  const std::optional<BXCError>& failure) {
      ++calls;
      onMainThread = MainQueue::IsMainThread();
      response = got;
      data = std::move(bytes);
      error = failure;
    };
  }

  bool Wait() {
    const bool came = MainQueue::RunUntil([this] { return calls > 0; }, Scaled(60s));
    // As for uploads, the queue is emptied first so that a second call would be counted.
    MainQueue::RunUntilIdle();
    return came && calls == 1 && onMainThread;
  }
};

// Replies of every byte value and of the lengths that end a buffer or a
// chunk, whatever their status, reach the handler as they were sent.
TEST_F(BXCNetworkingObjectTest, DownloadsHandOverTheReplyByteForByteWhateverItsStatus) {
  // The fixed seed gives the same bodies in every run, so the number in the trace is enough to
  // find a failing one.
  std::mt19937 random(9617);
  std::vector<std::vector<uint8_t>> bodies = {{}, {0}, {'\r', '\n'}, {0xff, 0xfe, 0}};
  // One byte below 16 KiB, exactly 16 KiB and one byte above, then a body many times that size.
  for (const size_t length : {size_t{16383}, size_t{16384}, size_t{16385}, size_t{200000}}) {
    bodies.emplace_back(length);
  }
  for (int i = 0; i < 12; ++i) bodies.emplace_back(random() % 70000);
  // Starts behind the four bodies written out by hand, which must keep their bytes; the rest have
  // so far only a length and are filled here.
  for (size_t i = 4; i < bodies.size(); ++i) {
    for (uint8_t& byte : bodies[i]) byte = static_cast<uint8_t>(random());
  }
  BXCNetworkingObject object;
  for (size_t i = 0; i < bodies.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "body " << i << " of " << bodies[i].size() << " bytes");
    // Bodies 3, 8, 13 and 18 come with a 404 and must be handed over like the others, without an
    // error.
    const int status = i % 5 == 3 ? 404 : 200;
    const std::string path = "/pictures/" + std::to_string(i);
    Route("GET", path, {{"raw_base64", Base64(bodies[i])}, {"unsigned", true}, {"status", status}});
    DataCompletion completion;
    object.dataTaskWithURL("https://" + std::string(kBaseHost) + path, completion.Handler());
    ASSERT_TRUE(completion.Wait());
    EXPECT_FALSE(completion.error.has_value());
    EXPECT_EQ(completion.response.statusCode, status);
    EXPECT_TRUE(completion.data == bodies[i]);
  }
  // Although a user is signed in, a download must not carry the session's token or signature,
  // since the address can be one outside the API.
  for (const Json& request : RequestEvents()) {
    for (const Json& header : json::Array(request, "headers")) {
      const std::string name = json::AsText(header[0]);
      EXPECT_NE(name, "access-token");
      EXPECT_NE(name, "signature");
    }
  }
}

TEST_F(BXCNetworkingObjectTest, ADownloadThatCannotBeHadReachesTheHandlerAsAnError) {
  Route("GET", "/pictures/trickle", {{"mode", "trickle"}, {"raw", "x"}, {"unsigned", true}});
  Route("GET", "/pictures/late", {{"mode", "trickle"}, {"raw", "x"}, {"unsigned", true}});
  const struct {
    const char* address;
    // Sets the one limit that is to end the download. The file address needs none, because its
    // scheme alone must lead to an error.
    std::function<void(BXCNetworkingObject&)> limit;
  } cases[] = {
      {"file:///etc/passwd", nullptr},
      {"https://brixo.test/pictures/trickle",
       [](BXCNetworkingObject& object) { object.setLowSpeedLimit(1000, Scaled(300ms)); }},
      {"https://brixo.test/pictures/late",
       [](BXCNetworkingObject& object) { object.setDownloadDeadline(Scaled(300ms)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    // A new object for each case, so that a limit set for one does not end the next.
    BXCNetworkingObject object;
    if (c.limit) c.limit(object);
    DataCompletion completion;
    object.dataTaskWithURL(c.address, completion.Handler());
    ASSERT_TRUE(completion.Wait());
    ASSERT_TRUE(completion.error.has_value());
    EXPECT_EQ(completion.error->code, -1);
    EXPECT_NE(completion.error->localizedDescription, "");
    EXPECT_EQ(completion.response.statusCode, 0);
    // Bytes that came in before the limit struck are not handed over with the error.
    EXPECT_TRUE(completion.data.empty());
  }
}

TEST_F(BXCNetworkingObjectTest, ADownloadOfAFrontThatWentAwayCallsNothing) {
  Route("GET", "/pictures/held", {{"raw", "x"}, {"unsigned", true}, {"hold", true}});
  auto handlerAlive = std::make_shared<int>(0);
  const std::weak_ptr<int> watch = handlerAlive;
  int calls = 0;
  {
    // The object goes out of scope while the service still holds the reply, as in the upload test
    // above, and the weak pointer tells when the handler is gone.
    BXCNetworkingObject object;
    object.dataTaskWithURL("https://" + std::string(kBaseHost) + "/pictures/held",
                           [handlerAlive, &calls](const BXCURLResponse&, std::vector<uint8_t>,
                                                  const std::optional<BXCError>&) { ++calls; });
    handlerAlive.reset();
    ASSERT_TRUE(service().WaitEvent(IsRequest("GET", "/pictures/held")));
  }
  // Released only after the object has been destroyed, so the reply meets a transfer without an
  // owner.
  Release("GET", "/pictures/held");
  EXPECT_TRUE(MainQueue::RunUntil([&] { return watch.expired(); }, Scaled(kExpectedWait)));
  MainQueue::RunUntilIdle();
  EXPECT_EQ(calls, 0);
}

class BXCNetworkingObjectUntrustedTest : public BXCNetworkingObjectTest {
 protected:
  TestService::Options Options() const override {
    // Keeps the base fixture's options and changes the certificate alone, so a refusal can have no
    // other cause.
    TestService::Options options = BXCNetworkingObjectTest::Options();
    options.certificate = TestService::Certificate::kOtherCa;
    return options;
  }
};

TEST_F(BXCNetworkingObjectUntrustedTest, ACertificateOfAnotherCaIsRefused) {
  BXCNetworkingObject object;
  Completion completion;
  Upload(object, completion.Handler(object));
  ExpectNoReply(completion);
  // The connection must fail during the TLS handshake, before the signed request and its token are
  // sent.
  EXPECT_FALSE(service().TakeEvent(IsEvent("request")));
}

}  // namespace
}  // namespace brixo::test
