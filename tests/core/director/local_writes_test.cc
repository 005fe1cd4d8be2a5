// Writes of the session's cache on a real disk that fills: the failure is
// told once, with its folder and cause, and the session reads on.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "core/auth/startup_data.h"
#include "core/director/director.h"
#include "core/im/im.h"
#include "core/service/service.h"
#include "core/sql/local_write_failures.h"
#include "core/user/user_manager.h"
#include "core/utils/json.h"
#include "core/utils/main_queue.h"
#include "support/test_director.h"
#include "support/test_environment.h"
#include "support/time_scale.h"

namespace brixo {
namespace {

// A tmpfs of its own at `folder` while it lives.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& folder) : folder_(folder) {
    mounted_ = geteuid() == 0 && mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=8m") == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  // Takes every free byte.
  void Fill() const {
    FILE* const filler = fopen(FillerPath().c_str(), "w");
    const std::string block(4096, 'f');
    while (filler != nullptr && fwrite(block.data(), 1, block.size(), filler) == block.size() &&
           fflush(filler) == 0) {
    }
    if (filler != nullptr) fclose(filler);
  }
  void MakeRoom() const { std::remove(FillerPath().c_str()); }

 private:
  std::string FillerPath() const { return folder_ + "/filler"; }

  std::string folder_;
  bool mounted_ = false;
};

// More than the journal already holds room for: the store needs new pages.
constexpr int kMany = 2000;

// The start-up data of `count` members, from `first` on.
WebApi::MiscInitData Members(int first, int count) {
  Json members = Json::array();
  for (int i = first; i < first + count; ++i) {
    members.push_back({{"uid", "m" + std::to_string(i)},
                       {"name", "member" + std::to_string(i)},
                       {"display_name", std::string(600, 'n')}});
  }
  return WebApi::ReadMiscInitData({{"timestamp", 7}, {"members", {{"new", members}}}});
}

class LocalWritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test::MakeTempDir("writes");
    disk_ = std::make_unique<SmallDisk>(root_);
    if (!disk_->mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (not root?)";
    LocalWriteFailures::Take();
    LocalWriteFailures::SetListener([this] { ++told_; });
    director_ = test::InstallTestDirector(root_);
  }
  void TearDown() override {
    LocalWriteFailures::SetListener(nullptr);
    LocalWriteFailures::Take();
    Director::ResetDefaultDirector(nullptr);
    director_.reset();
    disk_.reset();
  }

  size_t StoredUsers() const { return director_->user_manager()->FetchUsersFromCache().size(); }

  std::string root_;
  std::unique_ptr<SmallDisk> disk_;
  std::shared_ptr<Director> director_;
  std::atomic<int> told_{0};
};

TEST_F(LocalWritesTest, AFullDiskIsToldOnceWithItsFolderAndTheSessionReadsOn) {
  StartupData::Store(*director_, Members(0, 10));
  const size_t stored = StoredUsers();
  ASSERT_GE(stored, 10u);
  EXPECT_EQ(told_, 0);

  disk_->Fill();
  StartupData::Store(*director_, Members(10, kMany));
  EXPECT_EQ(told_, 1);
  const std::optional<LocalFileFailure> failure = LocalWriteFailures::Take();
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->reason, LocalFileFailure::Reason::kDiskFull) << failure->detail;
  EXPECT_EQ(failure->folder, root_ + "/t1/u1");
  EXPECT_FALSE(LocalWriteFailures::Take().has_value());

  // Failing again is not news; what was stored reads as before, no member
  // of the failed store among it.
  StartupData::Store(*director_, Members(10, kMany));
  EXPECT_EQ(told_, 1);
  EXPECT_FALSE(LocalWriteFailures::Take().has_value());
  EXPECT_EQ(StoredUsers(), stored);

  disk_->MakeRoom();
  StartupData::Store(*director_, Members(10, kMany));
  EXPECT_EQ(StoredUsers(), stored + kMany);
  EXPECT_EQ(told_, 1);
}

TEST_F(LocalWritesTest, AStartUpStoreHearsItsOwnFailureEvenWhenTheFolderWasToldBefore) {
  disk_->Fill();
  StartupData::Store(*director_, Members(0, kMany));
  ASSERT_EQ(told_, 1);
  LocalWriteFailures::Take();

  for (const bool full : {true, false}) {
    SCOPED_TRACE(full ? "full" : "room made");
    if (!full) disk_->MakeRoom();
    std::optional<std::optional<LocalFileFailure>> outcome;
    StartupData::StoreInBackground(
        director_, Members(0, kMany),
        [&outcome](std::shared_ptr<WebApi::Models<Message>>,
                   std::optional<LocalFileFailure> failure) { outcome = std::move(failure); });
    ASSERT_TRUE(MainQueue::RunUntil([&] { return outcome.has_value(); },
                                    test::Scaled(std::chrono::seconds(20))));
    EXPECT_EQ(outcome->has_value(), full);
    if (full) {
      EXPECT_EQ((*outcome)->reason, LocalFileFailure::Reason::kDiskFull);
    }
    // The store tells its failure itself: the alert of failed writes stays quiet.
    EXPECT_EQ(told_, 1);
    EXPECT_FALSE(LocalWriteFailures::Take().has_value());
  }
}

}  // namespace
}  // namespace brixo
