#ifndef BRIXO_APP_KIT_DELEGATE_BRIDGE_H_
#define BRIXO_APP_KIT_DELEGATE_BRIDGE_H_

#include <QPointer>
#include <utility>

// A framework delegate that forwards to a Qt object. The framework holds its
// delegates strongly and may walk a copy of its set after the owner removed
// the bridge; the bridge then finds its owner gone and does nothing.
template <typename Delegate, typename Owner>
class DelegateBridge : public Delegate {
 public:
  explicit DelegateBridge(Owner* owner) : owner_(owner) {}

  Owner* owner() const { return owner_.data(); }

 protected:
  // Runs `call(owner)` while the owner lives.
  template <typename Call>
  void forward(Call&& call) const {
    if (Owner* const owner = owner_.data()) std::forward<Call>(call)(*owner);
  }

 private:
  QPointer<Owner> owner_;
};

#endif  // BRIXO_APP_KIT_DELEGATE_BRIDGE_H_
