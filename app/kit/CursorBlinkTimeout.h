#ifndef BRIXO_APP_KIT_CURSOR_BLINK_TIMEOUT_H_
#define BRIXO_APP_KIT_CURSOR_BLINK_TIMEOUT_H_

#include <QObject>
#include <QTimer>
#include <chrono>

// Lets the text cursor blink only for a while after the user's last key or
// click, as GTK desktops do, then leaves it shown: a cursor that blinks for
// ever repaints its field twice a second while the app is at rest.
class CursorBlinkTimeout : public QObject {
  Q_OBJECT

 public:
  explicit CursorBlinkTimeout(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Puts the blinking back as it was.
  ~CursorBlinkTimeout() override;

  bool isResting() const { return resting_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rest();
  void wake();

  QTimer timer_;
  const int flashTime_;
  bool resting_ = false;
};

#endif  // BRIXO_APP_KIT_CURSOR_BLINK_TIMEOUT_H_
