#ifndef BRIXO_APP_KIT_ALERT_PRESENTER_H_
#define BRIXO_APP_KIT_ALERT_PRESENTER_H_

#include <QString>
#include <functional>

// Failures the user must see and questions they must answer: a modal alert
// with the message as plain text; returns when it is dismissed.
class AlertPresenter {
 public:
  using Recorder = std::function<void(const QString& message)>;
  // Answers a question in place of the user: true for the confirm button.
  using Chooser = std::function<bool(const QString& message)>;

  // The button Return presses.
  enum class DefaultButton { Confirm, Cancel };

  static void present(const QString& message);
  // A question with two buttons, the confirm one first; true when it was
  // chosen. Closing the alert any other way cancels.
  static bool confirm(const QString& message, const QString& confirmTitle,
                      const QString& cancelTitle,
                      DefaultButton defaultButton = DefaultButton::Confirm);

  // Tests take the alerts instead of a modal loop; an empty recorder shows
  // them again. Returns the previous recorder.
  static Recorder setRecorder(Recorder recorder);
  // Tests answer questions; an empty chooser shows them again.
  static Chooser setChooser(Chooser chooser);
};

#endif  // BRIXO_APP_KIT_ALERT_PRESENTER_H_
