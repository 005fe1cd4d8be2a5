#include <gtest/gtest.h>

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
#include "tests/cocoa/bxc_session_fixture.h"

namespace brixo::test {
namespace {

const std::vector<uint8_t> kImage = {'P', 'N', 'G', 0, 1, 2};

class BXCEntityManagerTest : public BXCSessionTest {
 protected:
  void SetUp() override {
    BXCSessionTest::SetUp();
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
  RequestEvent("GET", "/api/mobile/entities/lite?type=0&created_by=&page=3&size=20");
  ASSERT_NE(galance, nullptr);
  EXPECT_EQ(galance->currentPage(), 3u);
  EXPECT_EQ(galance->numEntites(), 3u);
  EXPECT_EQ(galance->entities(), std::make_optional(BXCEntityGalance::Entities{}));
}

TEST_F(BXCEntityManagerTest, ARefusedCommentStaysListedUntilAResumeGetsItThrough) {
  SetService({{"accept", "refuse"}, {"port", "https"}});
  const BXCOutcome refused = Run(
      [&](auto success, auto failure) { files_->postComment("hello", "e1", success, failure); });
  EXPECT_EQ(refused.failures, 1);
  auto queued = files_->fetchLocalCommentsFromCacheByEntityID("e1");
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0]->content(), "hello");
  EXPECT_EQ(queued[0]->creatorUID(), "u1");

  SetService({{"accept", "normal"}, {"port", "https"}});
  Reply("POST", "/api/entities/e1/comment", {{"code", 200}});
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
  EXPECT_EQ(HeaderValues(RequestEvent("POST", "/upload"), "addition"),
            std::vector<std::string>{"1-c1"});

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
  const Uploaded injected = Upload("c1\r\nX-Evil: 1");
  EXPECT_EQ(injected.outcome.failures, 1);
  EXPECT_EQ(injected.outcome.error.code, -1);
  EXPECT_EQ(RequestEvents().size(), requests);
}

TEST_F(BXCEntityManagerTest, TheServicesSizeLimitAndAFileThatCannotBeSentFailTheUpload) {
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
  EXPECT_EQ(uploadFile(path + ".gone").error.code, BXCNetworkingObject::kUploadFileErrorCode);
}

}  // namespace
}  // namespace brixo::test
