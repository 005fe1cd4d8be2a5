/*
 * Drives the file and comment manager against a test service: listing files by page, queuing and
 * resending comments, sharing and uploading. The single tests set up the service, make a call and
 * compare the outcome, often together with the request that reached the service. The last part
 * runs random sequences of uploads: a draw picks how an upload is disturbed, the sequence carries
 * it to its end, and a check compares its completions with the uploads the service recorded. The
 * service's settings outlast a single upload, so a disturbance must be over before the next upload
 * starts.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cocoa/BXCComment.h"
#include "cocoa/BXCEntity.h"
#include "cocoa/BXCEntityGalance.h"
#include "cocoa/BXCEntityManager.h"
#include "cocoa/BXCFileOffer.h"
#include "cocoa/Utils/BXCUtils.h"
#include "support/model_runner.h"
#include "support/sanitizers.h"
#include "support/test_environment.h"
#include "tests/cocoa/bxc_session_fixture.h"

namespace brixo::test {
namespace {

// The zero byte in the middle would cut the data short if it were handled as a C string; the
// expected size is 6.
const std::vector<uint8_t> kImage = {'P', 'N', 'G', 0, 1, 2};

class BXCEntityManagerTest : public BXCSessionTest {
 protected:
  void SetUp() override {
    BXCSessionTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so this one must stop
    // by itself before it uses a session that was not set up.
    if (HasFatalFailure()) return;
    director_ = SignIn("u1");
    ASSERT_NE(director_, nullptr);
    files_ = BXCEntityManager::sharedManager();
    ASSERT_NE(files_, nullptr);
  }

  void TearDown() override {
    files_.reset();
    director_.reset();
    BXCSessionTest::TearDown();
  }

  std::shared_ptr<BXCEntityGalance> ChannelPage(uint64_t page) {
    std::shared_ptr<BXCEntityGalance> galance;
    const BXCOutcome outcome =
        Run<std::shared_ptr<BXCEntityGalance>>([&](auto success, auto failure) {
          files_->getEntityListByChannelID(
              "c1", BXCChannelTypeChannel, BXCEntityTypePicture, "", page,
              [&galance, success](std::shared_ptr<BXCEntityGalance> got) {
                galance = got;
                success(got);
              },
              failure);
        });
    EXPECT_EQ(outcome.successes, 1) << outcome.error.localizedDescription;
    return galance;
  }

  struct Uploaded {
    BXCOutcome outcome;
    std::string boxID;
    // Remains -1 when no success came, which differs from the 0 passed on for a reply without a
    // size.
    int64_t size = -1;
  };

  Uploaded Upload(const std::string& conversation) {
    Uploaded uploaded;
    uploaded.outcome = Run<const std::string&, int64_t>([&](auto success, auto failure) {
      files_->uploadTaskForImageData(
          kImage, "a", "t", "png", conversation, BXCChannelTypeChannel, nullptr,
          [&uploaded, success](const std::string& boxID, int64_t size) {
            uploaded.boxID = boxID;
            uploaded.size = size;
            success(boxID, size);
          },
          failure);
    });
    return uploaded;
  }

  BXCOutcome Share(int32_t type) {
    return Run([&](auto success, auto failure) {
      files_->shareEntity("e1", "x1", BXCChannelType{type}, success, failure);
    });
  }

  std::shared_ptr<BXCDirector> director_;
  std::shared_ptr<BXCEntityManager> files_;
};

TEST_F(BXCEntityManagerTest, PagesZeroAndOneAskForTheFirstTwentyFiles) {
  Reply(
      "GET", "/api/mobile/entities/lite",
      {{"code", 200},
       {"data",
        {{"total", 7},
         {"entities", {{{"_id", "e1"}, {"name", "one.png"}}, {{"_id", "e2"}, {"name", "two"}}}}}}});
  // Page 0 is sent as page=1, so both rounds expect this same target. The total of 7 comes from
  // the reply's own field and not from the two entries listed.
  const std::string target =
      "/api/mobile/entities/lite?type=5&created_by=&page=1&size=20&ref_type=1&ref_id=c1";
  for (const uint64_t page : {0, 1}) {
    SCOPED_TRACE(page);
    const auto galance = ChannelPage(page);
    ASSERT_NE(galance, nullptr);
    EXPECT_EQ(galance->currentPage(), 1u);
    EXPECT_EQ(galance->numPerPage(), 20u);
    EXPECT_EQ(galance->numEntites(), 7u);
    ASSERT_TRUE(galance->entities().has_value());
    ASSERT_EQ(galance->entities()->size(), 2u);
    EXPECT_EQ(galance->entities()->at(1)->name(), "two");
    RequestEvent("GET", target);
  }

  Reply("GET", "/api/mobile/entities/lite", {{"code", 200}, {"data", {{"total", 3}}}});
  std::shared_ptr<BXCEntityGalance> galance;
  const BXCOutcome outcome =
      Run<std::shared_ptr<BXCEntityGalance>>([&](auto success, auto failure) {
        files_->getEntityListWithLastTimestamp(
            12.5, BXCEntityTypeAll, "", 3,
            [&galance, success](std::shared_ptr<BXCEntityGalance> got) {
              galance = got;
              success(got);
            },
            failure);
      });
  EXPECT_EQ(outcome.successes, 1);
  // Without a channel the target has no ref_type and ref_id, and page 3 goes out unchanged. The
  // timestamp 12.5 does not appear in it.
  RequestEvent("GET", "/api/mobile/entities/lite?type=0&created_by=&page=3&size=20");
  ASSERT_NE(galance, nullptr);
  EXPECT_EQ(galance->currentPage(), 3u);
  EXPECT_EQ(galance->numEntites(), 3u);
  // A reply without a list of entities gives an empty list, not a missing one.
  EXPECT_EQ(galance->entities(), std::make_optional(BXCEntityGalance::Entities{}));
}

TEST_F(BXCEntityManagerTest, ARefusedCommentStaysListedUntilAResumeGetsItThrough) {
  SetService({{"accept", "refuse"}, {"port", "https"}});
  const BXCOutcome refused = Run(
      [&](auto success, auto failure) { files_->postComment("hello", "e1", success, failure); });
  EXPECT_EQ(refused.failures, 1);
  // The failure is reported and the comment stays in the local cache as well, under the signed-in
  // user's id.
  auto queued = files_->fetchLocalCommentsFromCacheByEntityID("e1");
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0]->content(), "hello");
  EXPECT_EQ(queued[0]->creatorUID(), "u1");

  SetService({{"accept", "normal"}, {"port", "https"}});
  Reply("POST", "/api/entities/e1/comment", {{"code", 200}});
  // The reply is set before the resume, so that the resent comment finds it. Resuming takes no
  // callbacks; the test learns from the emptied queue that the comment got through.
  files_->resumePostingLocalComments();
  EXPECT_TRUE(MainQueue::RunUntil(
      [&] { return files_->fetchLocalCommentsFromCacheByEntityID("e1").empty(); }, kSessionWait));
  const Json posted = RequestEvent("POST", "/api/entities/e1/comment");
  EXPECT_EQ(json::Text(json::ParseOrNull(json::Text(posted, "body")), "content"), "hello");
}

TEST_F(BXCEntityManagerTest, SharingGoesToTheSessionOrTheChannelOrNowhere) {
  Route("PUT", "/api/entities/e1/share",
        {{"body", {{"code", 200}, {"data", true}}}, {"sign_method", "POST"}});
  for (const int type : {2, 1}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(Share(type).successes, 1);
    const Json request = RequestEvent("PUT", "/api/entities/e1/share");
    EXPECT_EQ(json::ParseOrNull(json::Text(request, "body")),
              (Json{{"ref_id", "x1"}, {"ref_type", type}}));
  }
  // Type 3 must be turned down before anything is sent; the unchanged number of requests shows it.
  // The error carries code 200 although no reply came.
  const size_t requests = RequestEvents().size();
  const BXCOutcome other = Share(3);
  EXPECT_EQ(other.failures, 1);
  EXPECT_EQ(other.error, (BXCError{BXC_OS_STATUS_ERROR_DOMAIN, 200, "INVALID_INPUT"}));
  EXPECT_EQ(RequestEvents().size(), requests);
}

TEST_F(BXCEntityManagerTest, UploadRepliesBecomeTheBoxIdAndSizeOrAnError) {
  const Uploaded stored = Upload("c1");
  EXPECT_EQ(stored.outcome.successes, 1) << stored.outcome.error.localizedDescription;
  EXPECT_NE(stored.boxID, "");
  EXPECT_EQ(stored.size, static_cast<int64_t>(kImage.size()));
  // The header joins the channel type and the conversation: type 1 and c1 give 1-c1.
  EXPECT_EQ(HeaderValues(RequestEvent("POST", "/upload"), "addition"),
            std::vector<std::string>{"1-c1"});

  // Each row is a raw reply with its HTTP status and what must come of it. An id is required,
  // while a missing size counts as 0. With code 413 in the body even a reply of status 200 is a
  // failure, so the status alone does not decide.
  const struct {
    const char* raw;
    int status;
    const char* boxID;
    int64_t size;
    BXCError error;
  } cases[] = {
      {R"({"data": {"id": "X", "size": 12}})", 200, "X", 12, {}},
      {R"({"data": {"id": "X"}})", 200, "X", 0, {}},
      {R"({"data": {"id": "X"}})",
       500,
       "",
       -1,
       {"NSOSStatusErrorDomain", 500, "Upload image failed"}},
      {"not json", 200, "", -1, {"NSOSStatusErrorDomain", 200, "INVALID_INPUT"}},
      {R"({"data": {"size": 12}})", 200, "", -1, {"NSOSStatusErrorDomain", 200, "INVALID_INPUT"}},
      // A refused size, by status or by the reply's code.
      {R"({"code": 413})", 413, "", -1, {"NSOSStatusErrorDomain", 413, "Upload image failed"}},
      {R"({"code": 413})", 200, "", -1, {"NSOSStatusErrorDomain", 413, "Upload image failed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    Route("POST", "/upload", {{"host", kBoxHost}, {"raw", c.raw}, {"status", c.status}});
    const Uploaded uploaded = Upload("c1");
    EXPECT_EQ(uploaded.boxID, c.boxID);
    EXPECT_EQ(uploaded.size, c.size);
    EXPECT_EQ(uploaded.outcome.error, c.error);
  }

  const size_t requests = RequestEvents().size();
  // The conversation goes into a request header, where a line break would end the value. Such an
  // id fails with code -1 and no request leaves.
  const Uploaded injected = Upload("c1\r\nX-Evil: 1");
  EXPECT_EQ(injected.outcome.failures, 1);
  EXPECT_EQ(injected.outcome.error.code, -1);
  EXPECT_EQ(RequestEvents().size(), requests);
}

TEST_F(BXCEntityManagerTest, TheServicesSizeLimitAndAFileThatCannotBeSentFailTheUpload) {
  // With a limit of 500 the 6 bytes of kImage pass and the file of 1000 bytes does not; 0 lifts
  // the limit, and the same file then goes through.
  ASSERT_TRUE(json::Bool(service().Command({{"op", "set"}, {"upload_limit", 500}}), "ok"));
  const Uploaded small = Upload("c1");
  EXPECT_EQ(small.outcome.successes, 1) << small.outcome.error.localizedDescription;

  const std::string path = MakeTempDir("limit") + "/big.bin";
  std::ofstream(path, std::ios::binary) << std::string(1000, 'b');
  const auto uploadFile = [&](const std::string& file) {
    return Run<const std::string&, int64_t>([&](auto success, auto failure) {
      files_->uploadTaskForFile(BXCFileOffer::examine(file), "big.bin", "big.bin", "bin", "c1",
                                BXCChannelTypeChannel, nullptr, success, failure);
    });
  };
  EXPECT_EQ(uploadFile(path).error,
            (BXCError{"NSOSStatusErrorDomain", BXCEntityManager::kUploadTooLargeCode,
                      "Upload image failed"}));
  ASSERT_TRUE(json::Bool(service().Command({{"op", "set"}, {"upload_limit", 0}}), "ok"));
  const BXCOutcome stored = uploadFile(path);
  EXPECT_EQ(stored.successes, 1) << stored.error.localizedDescription;
  // No file has this name. The offer is still handed over, and the failure comes through the
  // upload's own callback.
  EXPECT_EQ(uploadFile(path + ".gone").error.code, BXCNetworkingObject::kUploadFileErrorCode);
}

// What befalls one upload, and so how it must end.
enum class Fate {
  kGoes,
  // The service refuses its size with HTTP 413.
  kTooLarge,
  // The service refuses every connection.
  kNoConnection,
  kKilledMidBody,
  // The service has it whole and dies before it answers.
  kKilledBeforeAnswer,
  // The file grows while it is still being read, so it no longer matches what was offered; the
  // upload must fail.
  kChangedMidBody,
  // Changed once its last byte is out: it was sent as offered.
  kChangedAfterLastByte,
};

struct FateCase {
  Fate fate;
  const char* name;
  // The error code its failure carries; 0: it succeeds.
  int64_t failure_code;
};

// A fate is drawn by its index here. The undisturbed one is listed twice, so it takes two of the
// eight places; together with the change after the last byte, three of the eight must succeed.
constexpr FateCase kFates[] = {
    {Fate::kGoes, "goes", 0},
    {Fate::kGoes, "goes", 0},
    {Fate::kTooLarge, "refused as too large", BXCEntityManager::kUploadTooLargeCode},
    {Fate::kNoConnection, "no connection", -1},
    {Fate::kKilledMidBody, "service killed mid-body", -1},
    {Fate::kKilledBeforeAnswer, "service killed before its answer", -1},
    {Fate::kChangedMidBody, "file changed mid-body", BXCNetworkingObject::kUploadFileErrorCode},
    {Fate::kChangedAfterLastByte, "file changed after its last byte", 0},
};

// Far more than the socket buffers hold, so that most of it is still to
// read when it changes.
constexpr off_t kLargeFileSize = 16 << 20;
// Sanitized code runs several times slower: the plain run covers the
// breadth of the seeds.
constexpr int kUploadSequences = kSanitized ? 3 : 8;

struct LiveUpload {
  std::string name;
  // Stays empty for a file changed mid-body, whose upload must fail and is never compared byte for
  // byte.
  std::string bytes;
  FateCase fate;
  // Its completions, kept past the sequence: a late one still counts.
  std::shared_ptr<BXCOutcome> outcome = std::make_shared<BXCOutcome>();
};

// Uploads into a channel, one after another over the test service, each
// meeting a fate drawn from its seed: refused, cut by a dead or refusing
// service before or after its last byte, its file changed midway or after.
// Every upload ends once: done, and on the service once with the bytes
// offered, or failed with a reason that says why. None ends silently, and
// none reaches the service twice.
class BXCUploadLifeModelTest : public BXCEntityManagerTest {
 protected:
  // Picks the fate and writes the file to go with it. The name joins the seed and the number of
  // uploads so far, for example u7-0.txt for seed 7, so it is unique in the folder and finds this
  // upload among the service's events.
  LiveUpload Offer(ModelRunner::Sequence& run) {
    LiveUpload upload;
    upload.fate = kFates[run.draw().Below(static_cast<int>(std::size(kFates)))];
    upload.name = "u" + std::to_string(run.seed()) + "-" + std::to_string(uploads_.size()) + ".txt";
    const std::string path = folder_ + "/" + upload.name;
    if (upload.fate.fate == Fate::kChangedMidBody) {
      std::ofstream(path, std::ios::binary).close();
      // Extends the empty file to 16 MiB without writing them; what is read back is zeros. The
      // content does not matter, as this upload has to fail.
      EXPECT_EQ(truncate(path.c_str(), kLargeFileSize), 0);
    } else {
      // At least one byte and at most 60000, all the same letter from a to z.
      upload.bytes = std::string(1 + run.draw().Below(60000), 'a' + run.draw().Below(26));
      std::ofstream(path, std::ios::binary) << upload.bytes;
    }
    run.Note("upload " + upload.name + " (" + std::to_string(upload.bytes.size()) +
             " bytes): " + upload.fate.name);
    return upload;
  }

  void Start(const LiveUpload& upload) {
    const std::string path = folder_ + "/" + upload.name;
    // The callbacks share ownership of the outcome instead of referring to the upload, which lies
    // in a vector that moves its elements as it grows. A completion that comes late is still
    // counted.
    files_->uploadTaskForFile(
        BXCFileOffer::examine(path), upload.name, upload.name, "txt", "c1", BXCChannelTypeChannel,
        nullptr, [outcome = upload.outcome](const std::string&, int64_t) { ++outcome->successes; },
        [outcome = upload.outcome](const BXCError& error) {
          ++outcome->failures;
          outcome->error = error;
        });
  }

  void Append(const LiveUpload& upload) {
    std::ofstream(folder_ + "/" + upload.name, std::ios::binary | std::ios::app) << "changed";
  }

  // Runs the upload through its fate until it ends.
  void Live(const LiveUpload& upload) {
    switch (upload.fate.fate) {
      case Fate::kGoes:
        Start(upload);
        break;
      case Fate::kTooLarge:
        SetService({{"upload_limit", 1}});
        Start(upload);
        // The upload has to end before the limit is lifted, or it could still be accepted.
        WaitEnd(upload);
        SetService({{"upload_limit", 0}});
        break;
      case Fate::kNoConnection:
        SetService({{"accept", "refuse"}, {"port", "https"}});
        Start(upload);
        WaitEnd(upload);
        SetService({{"accept", "normal"}, {"port", "https"}});
        break;
      case Fate::kKilledMidBody:
      case Fate::kChangedMidBody:
        SetService({{"read", "hold"}});
        Start(upload);
        // Waits until the service reports the body as held; a change or a kill before that might
        // not fall mid-body.
        ASSERT_TRUE(service().WaitEvent(IsBoxEvent("body_held")));
        if (upload.fate.fate == Fate::kKilledMidBody) return KillAndStartAgain(upload);
        Append(upload);
        // Lets the service read on, so that the client goes on reading the file and meets the
        // change.
        SetService({{"read", "normal"}});
        break;
      case Fate::kKilledBeforeAnswer:
      case Fate::kChangedAfterLastByte:
        SetService({{"answer", "hold"}});
        Start(upload);
        // By now the service has the whole body, so text appended afterwards cannot be part of
        // what was sent.
        ASSERT_TRUE(service().WaitEvent(IsBoxEvent("answer_held")));
        if (upload.fate.fate == Fate::kKilledBeforeAnswer) return KillAndStartAgain(upload);
        Append(upload);
        SetService({{"answer", "normal"}});
        break;
    }
    WaitEnd(upload);
  }

  static TestService::Predicate IsBoxEvent(const std::string& name) {
    return [name](const Json& event) {
      // Checks the target as well, so that a held request of another kind does not count as the
      // upload.
      return IsEvent(name)(event) && json::Text(event, "target") == "/upload";
    };
  }

  // Reads the service's reports meanwhile: one of a large upload fills
  // their pipe, and the service answers only once it is read.
  void WaitEnd(const LiveUpload& upload) {
    EXPECT_TRUE(MainQueue::RunUntil(
        [&] {
          service().ReadAvailableEvents();
          return upload.outcome->done();
        },
        kSessionWait))
        << upload.name << " never ended";
  }

  void KillAndStartAgain(const LiveUpload& upload) {
    service().Kill();
    // Waits for the failure while the service is down; started earlier, the new one might take the
    // upload after all.
    WaitEnd(upload);
    ASSERT_TRUE(service().StartAgain());
  }

  // The parts of every complete upload the service took, by file name.
  std::vector<Json> Taken(const std::string& name) {
    std::vector<Json> taken;
    for (const Json& event : service().Events()) {
      if (!IsRequest("POST", "/upload")(event)) continue;
      for (const Json& part : json::Array(event, "parts")) {
        // A form part called name carries the file name, which ties the request to one upload.
        if (json::Text(part, "name") == "name" && json::Text(part, "text") == name) {
          taken.push_back(event);
        }
      }
    }
    return taken;
  }

  void Check(const LiveUpload& upload) {
    SCOPED_TRACE(upload.name);
    const BXCOutcome& outcome = *upload.outcome;
    EXPECT_EQ(outcome.successes + outcome.failures, 1) << "ends once, never silently";
    const std::vector<Json> taken = Taken(upload.name);
    // At most one rather than exactly one, because an upload whose service died before answering
    // may have been recorded even though it failed.
    EXPECT_LE(taken.size(), 1u) << "reached the service twice";
    if (upload.fate.failure_code != 0) {
      EXPECT_EQ(outcome.failures, 1) << "ended as done";
      EXPECT_EQ(outcome.error.code, upload.fate.failure_code) << outcome.error.localizedDescription;
      EXPECT_FALSE(outcome.error.localizedDescription.empty()) << "a failure without a reason";
      return;
    }
    EXPECT_EQ(outcome.successes, 1) << outcome.error.localizedDescription;
    ASSERT_EQ(taken.size(), 1u) << "done, and not on the service";
    // The file itself is the first part of the form, and its text must equal the bytes written by
    // Offer.
    const Json& file = json::Array(taken.front(), "parts").at(0);
    EXPECT_EQ(json::Int64(file, "size"), static_cast<int64_t>(upload.bytes.size()));
    EXPECT_EQ(json::Text(file, "text"), upload.bytes) << "not the bytes offered";
  }

  void RunSequence(ModelRunner::Sequence& run) {
    // Stops at the first failure, so that later uploads do not bury it.
    for (int step = 0; step < run.steps() && !HasFailure(); ++step) {
      uploads_.push_back(Offer(run));
      Live(uploads_.back());
      MainQueue::RunUntilIdle();
      // Earlier uploads too: a second completion may come late.
      for (const LiveUpload& upload : uploads_) Check(upload);
    }
  }

  const std::string folder_ = MakeTempDir("upload_model");
  // Not cleared between sequences: uploads of an earlier sequence are checked again in the later
  // ones.
  std::vector<LiveUpload> uploads_;
};

TEST_F(BXCUploadLifeModelTest, EveryUploadEndsOnceDoneOnTheServiceOrFailedWithAReason) {
  ModelRunner(20261219, kUploadSequences, 6).Run([this](ModelRunner::Sequence& run) {
    RunSequence(run);
  });
}

}  // namespace
}  // namespace brixo::test
