// A client of the object API alone, as the desktop app is one: it runs its
// own main queue, signs in, sends one channel message, waits for the
// service's copy and ends with the end-of-main wait. Settings come from the
// environment (BRIXO_<KEY>); it exits 0 when the message came back.

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "cocoa/Authorization/BXCAuth.h"
#include "cocoa/BXCDirector.h"
#include "cocoa/BXCTeam.h"
#include "cocoa/Chat/BXCChatManager.h"
#include "cocoa/Chat/BXCMessage.h"
#include "cocoa/Utils/BXCRuntime.h"

namespace {

using Clock = std::chrono::steady_clock;

// Tasks by due time, then posting order, run by whoever pumps.
class LoopExecutor : public BXCMainQueueExecutor {
 public:
  void Post(Task task) override { PostAt(Clock::now(), std::move(task)); }
  void PostAfter(std::chrono::milliseconds delay, Task task) override {
    PostAt(Clock::now() + delay, std::move(task));
  }
  bool IsMainThread() const override { return std::this_thread::get_id() == main_; }

  // Runs due tasks until `done` holds; false when the deadline came first.
  bool RunUntil(const std::function<bool()>& done, Clock::time_point deadline) {
    while (!done()) {
      std::optional<Task> task = TakeDue(deadline);
      if (task) {
        (*task)();
      } else if (Clock::now() >= deadline) {
        return done();
      }
    }
    return true;
  }

 private:
  using Key = std::pair<Clock::time_point, uint64_t>;

  void PostAt(Clock::time_point at, Task task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.emplace(Key{at, next_++}, std::move(task));
    }
    changed_.notify_one();
  }

  // The first task once it is due, waiting at most until `deadline`.
  std::optional<Task> TakeDue(Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    const Clock::time_point wake =
        tasks_.empty() ? deadline : std::min(deadline, tasks_.begin()->first.first);
    if (wake > Clock::now()) changed_.wait_until(lock, wake);
    if (tasks_.empty() || tasks_.begin()->first.first > Clock::now()) return std::nullopt;
    Task task = std::move(tasks_.begin()->second);
    tasks_.erase(tasks_.begin());
    return task;
  }

  const std::thread::id main_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<Key, Task> tasks_;
  uint64_t next_ = 0;
};

constexpr char kText[] = "hello from a client of the object API alone";
constexpr std::chrono::seconds kWait{20};

// Sign-in, then one message; `outcome` becomes the problem, or "" once the
// service's copy came back.
void SignInAndSend(const std::shared_ptr<BXCAuth>& auth, std::optional<std::string>* outcome) {
  const auto team = BXCTeam::teamWithTeamID("t1", "Acme", "acme");
  auth->signInWithUsername(
      "mira", "pw", *team, std::nullopt,
      [outcome](auto, auto, std::shared_ptr<BXCDirector> director) {
        if (!director) {
          outcome->emplace("the session was replaced");
          return;
        }
        BXCChatManager::sharedManager()->postMessage(
            BXCMessage::textMessageWithToChannel("c1", kText, false), nullptr,
            [outcome](std::shared_ptr<BXCMessage> parsed) {
              outcome->emplace(parsed->text() == kText ? "" : "another text came back");
            },
            [outcome](const BXCError& error) { outcome->emplace(error.localizedDescription); });
      },
      [outcome](BXCAuthError error, const BXCError& reason) {
        outcome->emplace("sign-in failed with " + std::to_string(error) + ": " +
                         reason.localizedDescription);
      });
}

// As the app does when it quits.
void Disconnect(LoopExecutor& loop) {
  const auto director = BXCDirector::defaultDirector();
  if (!director) return;
  bool done = false;
  director->disconnect([&done] { done = true; }, [&done](const BXCError&) { done = true; });
  loop.RunUntil([&done] { return done; }, Clock::now() + kWait);
}

}  // namespace

int main() {
  std::signal(SIGPIPE, SIG_IGN);
  const auto loop = std::make_shared<LoopExecutor>();
  BXCInstallMainQueueExecutor(loop);

  std::optional<std::string> outcome;
  {
    const auto auth = BXCAuth::createWithClientVersion("1", "dev-1", "APPSTORE");
    SignInAndSend(auth, &outcome);
    if (!loop->RunUntil([&] { return outcome.has_value(); }, Clock::now() + kWait)) {
      outcome = "no answer in time";
    }
    Disconnect(*loop);
    BXCDirector::resetDefaultDirector(nullptr);
    BXCAuth::setSharedAuth(nullptr);
  }
  BXCInstallMainQueueExecutor(nullptr);
  BXCWaitForBackgroundThreads();

  if (!outcome->empty()) std::fprintf(stderr, "cocoa-only client: %s\n", outcome->c_str());
  return outcome->empty() ? 0 : 1;
}
