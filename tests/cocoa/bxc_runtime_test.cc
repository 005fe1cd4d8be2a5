/*
 * Checks the runtime helpers that connect a host program to the core: the replaceable main queue
 * executor, the network idle wait, the settings in force and the text rules. A recording executor
 * stands in for the main queue, so posted work sits still until the test runs it by hand. The
 * installed executor and service configuration are shared by the whole process, which is why the
 * fixture puts both back after each test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cocoa/Utils/BXCRuntime.h"
#include "core/utils/main_queue.h"
#include "core/utils/service_config.h"
#include "support/test_environment.h"

namespace brixo::test {
namespace {

// Keeps what it is given; the test runs it by hand.
class RecordingExecutor : public BXCMainQueueExecutor {
 public:
  void Post(Task task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  void PostAfter(std::chrono::milliseconds delay, Task task) override {
    // Only the delay is noted; the task joins the same list at once. It therefore runs in posting
    // order at the next RunAll, without any waiting.
    delays_.push_back(delay);
    Post(std::move(task));
  }
  bool IsMainThread() const override { return std::this_thread::get_id() == main_; }

  // Takes the whole list under the lock but runs it after releasing it, because a task that posts
  // again would otherwise block on the same mutex. Such a new task stays queued for the next
  // RunAll.
  void RunAll() {
    std::vector<Task> tasks;
    {
      std::lock_guard lock(mutex_);
      tasks.swap(tasks_);
    }
    for (Task& task : tasks) task();
  }

  std::vector<std::chrono::milliseconds> delays_;

 private:
  // The constructing thread counts as the main one, so the executor has to be created on the
  // thread that later runs the tasks.
  const std::thread::id main_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::vector<Task> tasks_;
};

class BXCRuntimeTest : public testing::Test {
 protected:
  // The executor goes first, so that the final drain works on the built-in queue and leaves no
  // task for the next test.
  void TearDown() override {
    BXCInstallMainQueueExecutor(nullptr);
    ServiceConfig::Install(TestServiceConfig());
    MainQueue::RunUntilIdle();
  }
};

TEST_F(BXCRuntimeTest, AnInstalledExecutorCarriesTheMainQueueUntilReplacedByNull) {
  auto executor = std::make_shared<RecordingExecutor>();
  BXCInstallMainQueueExecutor(executor);
  std::vector<std::string> ran;
  MainQueue::Post([&] { ran.push_back("now"); });
  MainQueue::PostAfter(std::chrono::milliseconds(7), [&] { ran.push_back("later"); });
  EXPECT_TRUE(MainQueue::IsMainThread());
  bool other_thread_is_main = true;
  // Joining before the read lets a plain bool carry the answer. It starts as true, so the check
  // passes only if the thread really wrote false.
  std::thread([&] { other_thread_is_main = MainQueue::IsMainThread(); }).join();
  EXPECT_FALSE(other_thread_is_main);
  EXPECT_TRUE(ran.empty());
  executor->RunAll();
  EXPECT_EQ(ran, (std::vector<std::string>{"now", "later"}));
  EXPECT_EQ(executor->delays_,
            (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(7)}));

  BXCInstallMainQueueExecutor(nullptr);
  MainQueue::Post([&] { ran.push_back("built-in"); });
  MainQueue::RunUntilIdle();
  // The replaced executor must have received nothing new: running it again adds no entry, which
  // leaves "now", "later" and "built-in", three in all.
  executor->RunAll();
  EXPECT_EQ(ran.back(), "built-in");
  EXPECT_EQ(ran.size(), 3u);
}

// With no request under way, the wait ends on the main queue, not in the call.
TEST_F(BXCRuntimeTest, TheNetworkIdleWaitEndsOnTheMainQueue) {
  auto executor = std::make_shared<RecordingExecutor>();
  BXCInstallMainQueueExecutor(executor);
  int calls = 0;
  BXCWhenNetworkIdle([&calls, &executor] {
    EXPECT_TRUE(executor->IsMainThread());
    ++calls;
  });
  EXPECT_EQ(calls, 0);
  executor->RunAll();
  // A second pass would catch a callback that was queued again, since calls would then reach 2.
  executor->RunAll();
  EXPECT_EQ(calls, 1);
}

TEST_F(BXCRuntimeTest, SettingsAreTheOnesInForce) {
  // The lookup answers null for every name, so it supplies none of the values checked below; those
  // come from the Set calls.
  auto config = ServiceConfig::Load("", [](const char*) -> const char* { return nullptr; });
  config.Set("service_domain", "chat.example", "test");
  config.Set("box_host", "files.example", "test");
  config.Set("object_storage_url", "https://static.example/o", "test");
  config.Set("ca_file", "/etc/test-ca.pem", "test");
  config.Set("connect_to", "files.example:443:127.0.0.1:8443", "test");
  ServiceConfig::Install(std::make_shared<const ServiceConfig>(std::move(config)));

  const BXCServiceSettings settings = BXCCurrentServiceSettings();
  EXPECT_EQ(settings.service_domain, "chat.example");
  EXPECT_EQ(settings.box_host, "files.example");
  EXPECT_EQ(settings.object_storage_url, "https://static.example/o");
  EXPECT_EQ(settings.ca_file, "/etc/test-ca.pem");
  const auto target = BXCConnectTarget("files.example", 443);
  ASSERT_TRUE(target);
  EXPECT_EQ(target->host, "127.0.0.1");
  EXPECT_EQ(target->port, 8443);
  EXPECT_FALSE(BXCConnectTarget("files.example", 80));
  EXPECT_FALSE(BXCConnectTarget("chat.example", 443));
}

TEST_F(BXCRuntimeTest, TextHelpersForwardToTheCoreRules) {
  EXPECT_TRUE(BXCIsDnsLabel("acme-1"));
  EXPECT_FALSE(BXCIsDnsLabel("-acme"));
  EXPECT_FALSE(BXCIsDnsLabel("a.b"));
  EXPECT_EQ(BXCPercentEncode("e1-._~"), "e1-._~");
  EXPECT_EQ(BXCPercentEncode("a/b ?"), "a%2Fb%20%3F");
  EXPECT_EQ(BXCSafeBaseName("../../etc/passwd"), "passwd");
  // The name ".." would still point to a parent directory, so it yields an empty string and not a
  // usable file name.
  EXPECT_EQ(BXCSafeBaseName(".."), "");
}

}  // namespace
}  // namespace brixo::test
