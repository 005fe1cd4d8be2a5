#ifndef BRIXO_APP_KIT_ALERT_PRESENTER_H_
#define BRIXO_APP_KIT_ALERT_PRESENTER_H_

#include <QString>
#include <functional>

// Failures the user must see: a modal alert with the message as plain text
// and the single default button; returns when it is dismissed.
class AlertPresenter {
 public:
  using Recorder = std::function<void(const QString& message)>;

  static void present(const QString& message);

  // Tests take the alerts instead of a modal loop; an empty recorder shows
  // them again. Returns the previous recorder.
  static Recorder setRecorder(Recorder recorder);
};

#endif  // BRIXO_APP_KIT_ALERT_PRESENTER_H_
