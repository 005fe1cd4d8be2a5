#ifndef BRIXO_CORE_XMPP_XMPP_ENGINE_H_
#define BRIXO_CORE_XMPP_XMPP_ENGINE_H_

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace brixo {

class EngineClient;

struct DetachedEngineThreads;

// One thread that owns a gloox client and does everything with it: connect,
// receive, send and disconnect, taken from a queue, plus timed commands.
// gloox serialises neither TLS sends nor a disconnect against a blocking
// receive, so no other thread touches the client.
class XmppEngine {
 public:
  using Command = std::function<void(EngineClient& client)>;

  static std::shared_ptr<XmppEngine> Start(std::unique_ptr<EngineClient> client);
  ~XmppEngine();
  XmppEngine(const XmppEngine&) = delete;
  XmppEngine& operator=(const XmppEngine&) = delete;

  void Post(Command command);
  void PostAfter(std::chrono::milliseconds delay, Command command);

  // Drops what is queued and lets the thread disconnect and end on its own;
  // never waits for it, so the main thread is not held up by a TCP connect.
  void Stop();
  bool IsEngineThread() const;

  // For the end of main: waits a bounded time for engine threads left to end
  // on their own, so none is still inside gloox while static objects go away.
  static void WaitForDetachedThreads();

 private:
  using Clock = std::chrono::steady_clock;

  explicit XmppEngine(std::unique_ptr<EngineClient> client);

  void Run();
  // The commands due now; false once stopping. `wait_ms` is the time to the
  // next timed command, -1 when there is none.
  bool TakeDue(std::deque<Command>* due, int* wait_ms);
  void WaitForWork(int wait_ms);
  void Wake();
  void Finish();
  // The registry to tell when this thread ends, if it was left to end alone.
  std::shared_ptr<DetachedEngineThreads> DetachedRegistry() const;

  std::unique_ptr<EngineClient> client_;
  const int wake_fd_;
  std::thread thread_;

  mutable std::mutex mutex_;
  std::deque<Command> commands_;
  std::multimap<Clock::time_point, Command> timed_;
  bool stopping_ = false;
  bool finished_ = false;
  bool detached_ = false;
  const std::shared_ptr<DetachedEngineThreads> detached_threads_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_XMPP_XMPP_ENGINE_H_
