#include "core/xmpp/xmpp_engine.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "core/utils/running_threads.h"
#include "core/xmpp/engine_client.h"

namespace brixo {

// Engine threads that were left to end on their own.
struct DetachedEngineThreads : RunningThreads {};

namespace {

// Longest wait at the end of main for engine threads still ending.
constexpr std::chrono::seconds kStopWait{2};

std::shared_ptr<DetachedEngineThreads> TheDetachedThreads() {
  static const auto threads = std::make_shared<DetachedEngineThreads>();
  return threads;
}

}  // namespace

std::shared_ptr<XmppEngine> XmppEngine::Start(std::unique_ptr<EngineClient> client) {
  std::shared_ptr<XmppEngine> engine(new XmppEngine(std::move(client)));
  // The thread keeps the engine alive until it ends.
  engine->thread_ = std::thread([engine]() mutable {
    engine->Run();
    const std::shared_ptr<DetachedEngineThreads> detached = engine->DetachedRegistry();
    engine.reset();
    if (detached) detached->Ended();
  });
  return engine;
}

XmppEngine::XmppEngine(std::unique_ptr<EngineClient> client)
    : client_(std::move(client)),
      wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      detached_threads_(TheDetachedThreads()) {}

XmppEngine::~XmppEngine() {
  if (thread_.joinable()) thread_.detach();
  if (wake_fd_ >= 0) close(wake_fd_);
}

void XmppEngine::Post(Command command) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    commands_.push_back(std::move(command));
  }
  Wake();
}

void XmppEngine::PostAfter(std::chrono::milliseconds delay, Command command) {
  bool sooner = false;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    const Clock::time_point due = Clock::now() + delay;
    // A thread that waits for an earlier command looks again once it is due:
    // every send queues its time-out check, and none needs a wake-up of its own.
    sooner = timed_.empty() || due < timed_.begin()->first;
    timed_.emplace(due, std::move(command));
  }
  if (sooner) Wake();
}

void XmppEngine::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    commands_.clear();
    timed_.clear();
    // The thread may be inside a TCP connect or a listener: it ends on its
    // own, and the end of main waits for it.
    if (thread_.joinable()) {
      detached_ = !finished_;
      if (detached_) detached_threads_->Started();
      thread_.detach();
    }
  }
  Wake();
}

std::shared_ptr<DetachedEngineThreads> XmppEngine::DetachedRegistry() const {
  std::lock_guard lock(mutex_);
  return detached_ ? detached_threads_ : nullptr;
}

void XmppEngine::WaitForDetachedThreads() { TheDetachedThreads()->WaitForAll(kStopWait); }

bool XmppEngine::IsEngineThread() const { return std::this_thread::get_id() == thread_.get_id(); }

void XmppEngine::Run() {
  std::deque<Command> due;
  int wait_ms = -1;
  while (TakeDue(&due, &wait_ms)) {
    if (due.empty()) {
      WaitForWork(wait_ms);
      continue;
    }
    for (Command& command : due) command(*client_);
    due.clear();
  }
  // Its owner may already have a new engine: the last disconnect is not its news.
  client_->ForgetOwner();
  if (client_->state() != gloox::StateDisconnected) client_->disconnect();
  Finish();
}

bool XmppEngine::TakeDue(std::deque<Command>* due, int* wait_ms) {
  std::lock_guard lock(mutex_);
  if (stopping_) return false;
  due->swap(commands_);
  const Clock::time_point now = Clock::now();
  while (!timed_.empty() && timed_.begin()->first <= now) {
    due->push_back(std::move(timed_.begin()->second));
    timed_.erase(timed_.begin());
  }
  *wait_ms = -1;
  if (!timed_.empty()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(timed_.begin()->first - now);
    *wait_ms = static_cast<int>(left.count());
  }
  return true;
}

void XmppEngine::WaitForWork(int wait_ms) {
  const int socket = client_->Socket();
  pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {socket, POLLIN, 0}};
  const nfds_t count = socket >= 0 ? 2 : 1;
  if (poll(fds, count, wait_ms) <= 0) return;
  if (fds[0].revents & POLLIN) {
    eventfd_t wakes = 0;
    static_cast<void>(eventfd_read(wake_fd_, &wakes));
  }
  if (count == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) client_->recv(0);
}

void XmppEngine::Wake() { static_cast<void>(eventfd_write(wake_fd_, 1)); }

void XmppEngine::Finish() {
  std::lock_guard lock(mutex_);
  finished_ = true;
}

}  // namespace brixo
