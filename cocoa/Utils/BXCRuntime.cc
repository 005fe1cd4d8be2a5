/*
 * Forwards the app's calls to the core runtime and translates between the types of the two sides.
 * Work for the main queue goes the other way: the core posts to an ExecutorBridge, which passes
 * each task on to the executor the app installed. The remaining functions wait for background
 * work, read service settings or reach text helpers, and keep no state here.
 */
#include "cocoa/Utils/BXCRuntime.h"

#include <utility>

#include "cocoa/BXCConversationListReader.h"
#include "cocoa/Chat/BXCChatManager.h"
#include "core/director/background_write.h"
#include "core/director/director.h"
#include "core/network/http_client.h"
#include "core/network/url_encoding.h"
#include "core/utils/main_queue.h"
#include "core/utils/safe_base_name.h"
#include "core/utils/service_config.h"
#include "core/xmpp/xmpp_engine.h"

namespace {

// How long the end of the program waits for requests still on the wire.
constexpr std::chrono::seconds kRequestStopWait{5};

// The core's executor over the app's.
class ExecutorBridge : public brixo::MainQueue::Executor {
 public:
  explicit ExecutorBridge(std::shared_ptr<BXCMainQueueExecutor> executor)
      : executor_(std::move(executor)) {}

  void Post(brixo::MainQueue::Task task) override { executor_->Post(std::move(task)); }
  void PostAfter(std::chrono::milliseconds delay, brixo::MainQueue::Task task) override {
    executor_->PostAfter(delay, std::move(task));
  }
  bool IsMainThread() const override { return executor_->IsMainThread(); }

 private:
  // Shared ownership keeps the app's executor alive for as long as the core holds the bridge.
  const std::shared_ptr<BXCMainQueueExecutor> executor_;
};

}  // namespace

void BXCInstallMainQueueExecutor(std::shared_ptr<BXCMainQueueExecutor> executor) {
  // Null is passed on as null. A bridge around a null executor would look installed and then call
  // through a null pointer.
  brixo::MainQueue::Install(executor ? std::make_shared<ExecutorBridge>(std::move(executor))
                                     : nullptr);
}

void BXCWaitForBackgroundThreads() {
  BXCChatManager::waitForBackgroundWrites();
  BXCConversationListReader::waitForReads();
  brixo::BackgroundWrite::WaitForAll();
  brixo::Director::WaitForBackgroundInits();
  brixo::XmppEngine::WaitForDetachedThreads();
  // This wait alone is given a time limit here, and it comes after the waits for the other
  // background work.
  brixo::HttpClient::WaitForRunningRequests(kRequestStopWait);
}

void BXCWhenNetworkIdle(std::function<void()> then) {
  brixo::HttpClient::WhenIdle(std::move(then));
}

BXCServiceSettings BXCCurrentServiceSettings() {
  // One call to Current() serves all four fields, so they come from the same configuration. The
  // values must follow the field order of BXCServiceSettings: all are strings, so a swap would
  // still compile.
  const auto config = brixo::ServiceConfig::Current();
  return {config->service_domain(), config->box_host(), config->object_storage_url(),
          config->ca_file()};
}

std::optional<BXCEndpoint> BXCConnectTarget(const std::string& host, int port) {
  const auto target = brixo::ServiceConfig::Current()->ConnectTarget(host, port);
  // No value means there is no redirect, and the caller connects to the host and port it asked
  // about.
  if (!target) return std::nullopt;
  return BXCEndpoint{target->host, target->port};
}

bool BXCIsDnsLabel(std::string_view text) { return brixo::IsDnsLabel(text); }

std::string BXCPercentEncode(std::string_view text) { return brixo::PercentEncode(text); }

std::string BXCSafeBaseName(std::string_view name) { return brixo::SafeBaseName(name); }
