#ifndef BRIXO_APP_KIT_WEAK_DELEGATE_H_
#define BRIXO_APP_KIT_WEAK_DELEGATE_H_

#include <QObject>
#include <QPointer>
#include <type_traits>

// A screen's delegate held weakly: a Qt object that implements `Delegate`
// and is reached only while it lives.
template <typename Delegate>
class WeakDelegate {
 public:
  template <typename Owner>
  void set(Owner* owner) {
    static_assert(std::is_base_of_v<QObject, Owner> && std::is_base_of_v<Delegate, Owner>);
    lifetime_ = owner;
    delegate_ = owner;
  }

  // Null once the owner is gone.
  Delegate* get() const { return lifetime_ ? delegate_ : nullptr; }

 private:
  QPointer<QObject> lifetime_;
  Delegate* delegate_ = nullptr;
};

#endif  // BRIXO_APP_KIT_WEAK_DELEGATE_H_
