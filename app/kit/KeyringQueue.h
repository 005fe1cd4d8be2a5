#ifndef BRIXO_APP_KIT_KEYRING_QUEUE_H_
#define BRIXO_APP_KIT_KEYRING_QUEUE_H_

#include <chrono>
#include <functional>
#include <memory>

// Runs the keyring's operations one at a time, in the order they were given,
// on one thread of its own. A keyring that asks its user a question holds
// the operations behind it, so the last store asked for is the last made.
// Nothing joins the thread: at the end of the program the keyring may still
// be waiting for its user.
class KeyringQueue {
 public:
  KeyringQueue();
  // The thread ends once it has run what it still holds.
  ~KeyringQueue();
  KeyringQueue(const KeyringQueue&) = delete;
  KeyringQueue& operator=(const KeyringQueue&) = delete;

  void post(std::function<void()> operation);
  // Waits up to `limit` for every operation given so far to end; the number
  // of those not ended by then.
  int waitUntilDone(std::chrono::milliseconds limit);

 private:
  struct State;
  static void run(const std::shared_ptr<State>& state);

  const std::shared_ptr<State> state_;
};

#endif  // BRIXO_APP_KIT_KEYRING_QUEUE_H_
