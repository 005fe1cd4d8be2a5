/*
 * Exercises the voice-file side of ChatManager against the local test service: naming a recording,
 * uploading it, and fetching the voice file behind a message. Each test puts bytes in the user's
 * voice folder or sets a route on the service, makes the call, then checks the completion's
 * arguments, the request the service saw and the exact set of files left on disk. The frozen clock
 * of the fixture makes a new recording's name predictable, so tests can write "5000.amr"
 * literally. Asking ChatManager for a path has to come before writing a file, because that call
 * creates the folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/chat/chat_manager.h"
#include "core/chat/message.h"
#include "tests/core/api/web_api_await.h"
#include "tests/core/chat/chat_manager_web_fixture.h"

namespace brixo::test {
namespace {

namespace fs = std::filesystem;

// The newline inside makes a text-mode conversion show up as a mismatch, which is why both file
// helpers open in binary mode.
constexpr char kVoiceBytes[] = "#!AMR\n<frames>";
constexpr char kVoiceFolder[] = "t1/u1/Voice";

// The temporary stream closes at the end of the statement, so the bytes are on disk before the
// caller goes on. It creates no folders, and a failed open passes silently.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file that can't be opened reads as an empty string, so a missing file fails a content
// comparison instead of throwing.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Takes the entity JSON as raw text so that tests can also pass broken JSON or an id of the wrong
// type.
Message VoiceMessage(const std::string& entity_json) {
  Message message;
  message.fromType = FromType::kUser;
  message.contentType = ContentType::kVoice;
  message.entityJSON = entity_json;
  return message;
}

Message VoiceMessageWithId(const std::string& entity_id) {
  return VoiceMessage(json::Write({{"_id", entity_id}, {"addition", {{"duration", 3}}}}));
}

class ChatManagerVoiceTest : public ChatManagerWebTest {
 protected:
  // Only builds the string and touches no disk. An empty name gives the folder itself, without a
  // trailing slash.
  std::string Voice(const std::string& name = "") const {
    return root_ + "/" + kVoiceFolder + (name.empty() ? "" : "/" + name);
  }

  // Every file under the data root but the database, relative to the root.
  std::set<std::string> FilesWritten() const {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      const std::string name = fs::relative(entry.path(), root_).string();
      // rfind with position 0 is a "starts with" test, so SQLite's side files such as Brixo.db-wal
      // are left out too. Directories don't count, so an empty voice folder gives an empty set.
      if (entry.is_regular_file() && name.rfind("t1/u1/Brixo.db", 0) != 0) files.insert(name);
    }
    return files;
  }

  // Waits for the completion and returns its arguments as a tuple. It suits only calls that do
  // complete.
  std::tuple<bool, std::string> Send(const std::string& path, const std::string& channel_id,
                                     bool to_channel) {
    return Await<VoiceFolder::SendCompletion>(
        [&](auto done) { chat().SendVoiceMessage(path, channel_id, to_channel, done); });
  }

  std::tuple<bool, std::string, std::string> Download(const Message& message) {
    return Await<VoiceFolder::DownloadCompletion>(
        [&](auto done) { chat().DownloadVoiceMessage(message, done); });
  }
};

TEST_F(ChatManagerVoiceTest, PathsLieInTheUsersVoiceFolderWhateverTheEntityId) {
  EXPECT_EQ(chat().VoiceMessageBasePath(), Voice());
  EXPECT_TRUE(fs::is_directory(Voice()));
  // The fixture's clock stands at 5000000 ms, and the name is that time in whole seconds.
  EXPECT_EQ(chat().VoiceMessagePathByCurrentTime(), Voice("5000.amr"));

  // Only the piece after the last slash names the file: "../../evil" becomes "evil.amr" inside the
  // voice folder. When that piece is empty, "." or "..", or the id is not a string, there is no
  // path at all.
  const struct {
    std::string entity_json;
    std::string path;
  } cases[] = {
      {R"({"_id":"5f1e0a"})", Voice("5f1e0a.amr")},
      {R"({"_id":"../../evil"})", Voice("evil.amr")},
      {R"({"_id":"a/b"})", Voice("b.amr")},
      {R"({"_id":""})", ""},
      {R"({"_id":".."})", ""},
      {R"({"_id":"a/."})", ""},
      {R"({"_id":"x/"})", ""},
      {R"({"_id":7})", ""},
      {"not json", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chat().VoiceMessageSavePathWithMessage(VoiceMessage(c.entity_json)), c.path)
        << c.entity_json;
  }
}

TEST_F(ChatManagerVoiceTest, SentRecordingGoesToTheFileBoxAndTakesItsId) {
  const std::string recording = chat().VoiceMessagePathByCurrentTime();
  WriteFile(recording, kVoiceBytes);

  const auto [ok, error] = Send(recording, "c1", true);
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(error, "");

  const Json request = RequestEvent("POST", "/upload/auto");
  EXPECT_EQ(json::Text(request, "host"), kBoxHost);
  EXPECT_TRUE(json::Bool(request, "signature_ok"));
  // The addition header joins a kind and the conversation id: 1 for a channel here, 2 when
  // to_channel is false, as "2-i1" in the next test.
  EXPECT_EQ(HeaderValues(request, "addition"), std::vector<std::string>{"1-c1"});
  const Json& parts = json::Array(request, "parts");
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(json::Text(parts[0], "content_type"), "audio/amr");
  EXPECT_EQ(json::Text(parts[0], "text"), kVoiceBytes);
  EXPECT_EQ(json::Text(parts[1], "name"), "name");
  EXPECT_EQ(json::Text(parts[1], "text"), "file");

  // The service numbers its files from 1.
  const std::string renamed = std::string(kVoiceFolder) + "/000000000000000000000001.amr";
  // Comparing the whole set also proves that 5000.amr is gone, so the recording was renamed and
  // not copied.
  EXPECT_EQ(FilesWritten(), std::set<std::string>{renamed});
  EXPECT_EQ(ReadFile(root_ + "/" + renamed), kVoiceBytes);
}

TEST_F(ChatManagerVoiceTest, UploadReplyDecidesTheRecordingsName) {
  // A refused or unusable reply must leave the recording under its own name. Success needs both a
  // good HTTP status and an id that yields a file name: the 500 fails although its body says code
  // 200, while "../../up" passes and is cut down to "up.amr".
  const struct {
    const char* label;
    Json route;
    bool ok;
    std::string error;
    std::string file;
  } cases[] = {
      {"refused", {{"body", {{"code", 1005}}}}, false, "PERMISSION_DENIED", "5000.amr"},
      {"no id",
       {{"body", {{"code", 200}, {"data", Json::object()}}}},
       false,
       "INVALID_INPUT",
       "5000.amr"},
      {"dot-dot id",
       {{"body", {{"code", 200}, {"data", {{"_id", ".."}}}}}},
       false,
       "INVALID_INPUT",
       "5000.amr"},
      {"http 500", {{"status", 500}, {"body", {{"code", 200}}}}, false, "", "5000.amr"},
      {"hostile id",
       {{"body", {{"code", 200}, {"data", {{"_id", "../../up"}}}}}},
       true,
       "",
       "up.amr"},
      // Last: a raw reply stays on the route.
      {"not json", {{"raw", "<html>"}}, false, "UNKNOWN ERROR 0", "5000.amr"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Clears what the previous case left, such as up.amr, which would otherwise show up in the set
    // below. The path call on the next line brings the folder back.
    fs::remove_all(Voice());
    WriteFile(chat().VoiceMessagePathByCurrentTime(), kVoiceBytes);
    Json route = c.route;
    route["host"] = kBoxHost;
    Route("POST", "/upload/auto", route);

    const auto [ok, error] = Send(Voice("5000.amr"), "i1", false);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(FilesWritten(), std::set<std::string>{std::string(kVoiceFolder) + "/" + c.file});
  }
  const std::vector<std::string> additions =
      HeaderValues(RequestEvent("POST", "/upload/auto"), "addition");
  EXPECT_EQ(additions, std::vector<std::string>{"2-i1"});
}

TEST_F(ChatManagerVoiceTest, UploadWithoutTheServiceReportsTheTransportsText) {
  WriteFile(chat().VoiceMessagePathByCurrentTime(), kVoiceBytes);
  // From here on the service refuses connections, so the error text comes from the transport. Its
  // wording is not fixed, hence the check for non-empty only.
  ASSERT_TRUE(json::Bool(service().Command({{"op", "set"}, {"accept", "refuse"}}), "ok"));

  const auto [ok, error] = Send(Voice("5000.amr"), "c1", true);
  EXPECT_FALSE(ok);
  EXPECT_NE(error, "");
  EXPECT_TRUE(fs::exists(Voice("5000.amr")));
}

TEST_F(ChatManagerVoiceTest, PresentFileCompletesOnceOnTheMainQueueWithoutARequest) {
  WriteFile(chat().VoiceMessageBasePath() + "/v1.amr", kVoiceBytes);
  // Plain variables are enough here: the completion runs on the main thread, inside RunUntilIdle,
  // while both are still in scope.
  int calls = 0;
  bool on_main_thread = false;
  const auto download = [&] {
    chat().DownloadVoiceMessage(VoiceMessageWithId("v1"),
                                [&](bool ok, const std::string& path, const std::string& error) {
                                  ++calls;
                                  on_main_thread = MainQueue::IsMainThread();
                                  EXPECT_TRUE(ok);
                                  EXPECT_EQ(path, Voice("v1.amr"));
                                  EXPECT_EQ(error, "");
                                });
  };
  // As the receive thread would ask.
  std::thread(download).join();
  EXPECT_EQ(calls, 0) << "not on the asking thread";
  MainQueue::RunUntilIdle();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(on_main_thread);
  EXPECT_TRUE(RequestEvents().empty());
}

TEST_F(ChatManagerVoiceTest, DownloadSavesIntoTheVoiceFolderUnderASafeName) {
  const struct {
    std::string entity_id;
    std::string target;
    // The 404 and 500 rows still expect the target path in the completion, so a path alone does
    // not mean that a file exists.
    Json route;  // null: the service has no such file (HTTP 404)
    bool ok;
    std::string file;
  } cases[] = {
      {"v1", "/entities/v1", {{"raw", "amr-v1"}}, true, "v1.amr"},
      {"v404", "/entities/v404", nullptr, false, "v404.amr"},
      {"v500", "/entities/v500", {{"status", 500}, {"raw", "amr-v500"}}, false, "v500.amr"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entity_id);
    fs::remove_all(Voice());
    if (!c.route.is_null()) {
      Json route = c.route;
      route["host"] = kBoxHost;
      Route("GET", c.target, route);
    }

    const auto [ok, path, error] = Download(VoiceMessageWithId(c.entity_id));
    EXPECT_EQ(ok, c.ok) << error;
    EXPECT_EQ(path, Voice(c.file));
    EXPECT_TRUE(json::Bool(RequestEvent("GET", c.target), "signature_ok"));
    std::set<std::string> expected;
    // After a failure the folder must hold nothing, not even the body "amr-v500" that came with
    // the 500.
    if (c.ok) expected.insert(std::string(kVoiceFolder) + "/" + c.file);
    EXPECT_EQ(FilesWritten(), expected);
    if (c.ok) {
      EXPECT_EQ(ReadFile(path), json::Text(c.route, "raw"));
    }
  }
}

// Only a voice bubble's file is fetched. An id with a path in it would land
// on the file of the message its last piece names ("a/b" on "b").
TEST_F(ChatManagerVoiceTest, MessagesWithoutAUsableVoiceFileAreSkippedSilently) {
  // These first two carry usable ids, so only the content type or the sender type can be the
  // reason for skipping them.
  Message text = VoiceMessageWithId("t1");
  text.contentType = ContentType::kText;
  Message unknownSender = VoiceMessageWithId("t2");
  unknownSender.fromType = FromType{0};
  const Message skipped[] = {text,
                             unknownSender,
                             VoiceMessage(R"({"_id":""})"),
                             VoiceMessage(R"({"_id":".."})"),
                             VoiceMessage(R"({"_id":"a/.."})"),
                             VoiceMessage(R"({"_id":"a/b"})"),
                             VoiceMessage(R"({"_id":"../../evil"})"),
                             VoiceMessage(R"({"_id":"f1","name":"plan.pdf","type":6})"),
                             VoiceMessage("not json")};
  int calls = 0;
  for (const Message& message : skipped) {
    // Called directly and not through Download, which would wait for a completion that never
    // comes.
    chat().DownloadVoiceMessage(message,
                                [&](bool, const std::string&, const std::string&) { ++calls; });
  }
  // A real download behind them: whatever they sent would have arrived first.
  const auto [ok, path, error] = Download(VoiceMessageWithId("v404"));
  EXPECT_FALSE(ok);
  EXPECT_EQ(calls, 0);
  const std::vector<Json> requests = RequestEvents();
  // Stops the test before requests[0] is read from an empty list.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(json::Text(requests[0], "target"), "/entities/v404");
}

}  // namespace
}  // namespace brixo::test
