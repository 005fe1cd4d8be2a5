#ifndef BRIXO_TESTS_APP_SUPPORT_HELD_SECRET_SERVICE_H_
#define BRIXO_TESTS_APP_SUPPORT_HELD_SECRET_SERVICE_H_

#include <memory>

class QThread;

namespace brixo::test {

class HeldSecretServiceObject;

// A Secret Service on the session bus that answers what a client asks before
// it stores an item (properties, a plain session, the default collection, a
// search, which finds nothing) and then holds every store without an
// answer, as a keyring does while it waits for its user to answer a
// question. It serves on a bus connection and a thread of its own: Qt hands
// a call for an object to the object's thread and holds its bus thread until
// it is handled, so a fake on the GUI thread would stall every bus call the
// app's GUI thread waits on.
class HeldSecretService {
 public:
  HeldSecretService();
  ~HeldSecretService();
  HeldSecretService(const HeldSecretService&) = delete;
  HeldSecretService& operator=(const HeldSecretService&) = delete;

  // Whether it owns the Secret Service's name on the bus.
  bool registered() const { return registered_; }
  // The stores held so far.
  int heldStores() const;

 private:
  std::unique_ptr<QThread> thread_;
  std::unique_ptr<HeldSecretServiceObject> object_;
  bool registered_ = false;
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_HELD_SECRET_SERVICE_H_
