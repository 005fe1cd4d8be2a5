#ifndef BRIXO_APP_CAPTURE_DESKTOP_CHANGE_FILTER_H_
#define BRIXO_APP_CAPTURE_DESKTOP_CHANGE_FILTER_H_

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <functional>

// Reports a switch of the X desktop (the root window's _NET_CURRENT_DESKTOP
// changing). Does nothing without an X connection.
class DesktopChangeFilter : public QAbstractNativeEventFilter {
 public:
  explicit DesktopChangeFilter(std::function<void()> onChange);

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  std::function<void()> onChange_;
  uint32_t root_ = 0;
  uint32_t currentDesktopAtom_ = 0;
};

#endif  // BRIXO_APP_CAPTURE_DESKTOP_CHANGE_FILTER_H_
