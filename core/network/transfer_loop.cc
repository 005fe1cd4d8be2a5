#include "core/network/transfer_loop.h"

#include <thread>
#include <utility>

namespace brixo {
namespace {

// As long as an easy perform waits at most between looks at its transfer,
// so the speed floor and the progress are read as often.
constexpr int kPollLimitMs = 1000;

CURLM* MakeMulti() {
  // Before the first handle, and so before the static that holds the loop:
  // the loop goes at exit before the TLS library's own clean-up.
  Curl::EnsureGlobalInit();
  return curl_multi_init();
}

}  // namespace

const std::shared_ptr<TransferLoop>& TransferLoop::Shared() {
  static const auto loop = std::make_shared<TransferLoop>();
  return loop;
}

TransferLoop::TransferLoop() : multi_(MakeMulti()) {}

// No thread holds the loop any more, so no transfer is left on the handle.
TransferLoop::~TransferLoop() { curl_multi_cleanup(multi_); }

void TransferLoop::Add(std::unique_ptr<HttpTransfer> transfer) {
  bool start = false;
  {
    std::lock_guard lock(mutex_);
    added_.push_back(std::move(transfer));
    start = !running_;
    running_ = true;
  }
  // The thread holds the loop, so a loop let go at exit outlives it.
  if (start) {
    std::thread([self = shared_from_this()] { self->Run(); }).detach();
  } else {
    curl_multi_wakeup(multi_);
  }
}

void TransferLoop::WaitUntilIdle(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  idle_.wait_for(lock, limit, [this] { return !running_; });
}

void TransferLoop::Run() {
  while (TakeAdded()) {
    int still_running = 0;
    curl_multi_perform(multi_, &still_running);
    ReadEnded();
    if (!active_.empty()) curl_multi_poll(multi_, nullptr, 0, kPollLimitMs, nullptr);
  }
}

// False, with the loop marked idle, once nothing is left to run.
bool TransferLoop::TakeAdded() {
  std::vector<std::unique_ptr<HttpTransfer>> added;
  {
    std::lock_guard lock(mutex_);
    added.swap(added_);
    if (added.empty() && active_.empty()) {
      running_ = false;
      idle_.notify_all();
      return false;
    }
  }
  for (auto& transfer : added) Begin(std::move(transfer));
  return true;
}

void TransferLoop::Begin(std::unique_ptr<HttpTransfer> transfer) {
  if (!transfer->Start() || curl_multi_add_handle(multi_, transfer->handle()) != CURLM_OK) {
    transfer->Complete();
    return;
  }
  CURL* const handle = transfer->handle();
  active_.emplace(handle, std::move(transfer));
}

void TransferLoop::ReadEnded() {
  int left = 0;
  while (const CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg == CURLMSG_DONE) End(message->easy_handle, message->data.result);
  }
}

// A redirect runs the same handle again; anything else completes it.
void TransferLoop::End(CURL* handle, CURLcode result) {
  const auto found = active_.find(handle);
  if (found == active_.end()) return;
  curl_multi_remove_handle(multi_, handle);
  if (found->second->Ended(result) && curl_multi_add_handle(multi_, handle) == CURLM_OK) return;
  const std::unique_ptr<HttpTransfer> transfer = std::move(found->second);
  active_.erase(found);
  transfer->Complete();
}

}  // namespace brixo
