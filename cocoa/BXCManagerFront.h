#ifndef BRIXO_COCOA_BXC_MANAGER_FRONT_H_
#define BRIXO_COCOA_BXC_MANAGER_FRONT_H_

#include <memory>
#include <utility>

#include "cocoa/BXCTypes.h"
#include "cocoa/Utils/BXCUtils.h"

namespace brixo {
class Director;
}

// Base of the fronts over one core manager of a session. A front reaches its
// manager only while its session is the installed one, so it never touches a
// replaced session's managers; each operation holds only its own work.
template <typename Manager>
class BXCManagerFront {
 protected:
  using ManagerOf = Manager* (brixo::Director::*)() const;

  BXCManagerFront(std::weak_ptr<brixo::Director> session, ManagerOf manager)
      : session_(std::move(session)), manager_(manager) {}
  ~BXCManagerFront() = default;

  // The core manager, kept alive with its session; null once another session
  // (or none) was installed.
  std::shared_ptr<Manager> Core() const { return BXCCurrentCoreManager(session_, manager_); }

  // Runs `body(manager)`, or fails with "NOT_FOUND" once the session was
  // replaced (BXCWithCore).
  template <typename Body>
  void WithCore(BXCFailureBlock& failure, Body&& body) const {
    BXCWithCore(Core(), failure, std::forward<Body>(body));
  }

  // `body(manager)`, or an empty result once the session was replaced.
  template <typename Body>
  auto WithCore(Body&& body) const {
    return BXCWithCore(Core(), std::forward<Body>(body));
  }

  const std::weak_ptr<brixo::Director>& session() const { return session_; }

 private:
  const std::weak_ptr<brixo::Director> session_;
  const ManagerOf manager_;
};

#endif  // BRIXO_COCOA_BXC_MANAGER_FRONT_H_
