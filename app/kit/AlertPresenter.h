#ifndef BRIXO_APP_KIT_ALERT_PRESENTER_H_
#define BRIXO_APP_KIT_ALERT_PRESENTER_H_

#include <QRect>
#include <QString>
#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

// Failures the user must see and questions they must answer: a modal alert
// with the message as plain text; returns when it is dismissed.
class AlertPresenter {
 public:
  using Recorder = std::function<void(const QString& message)>;
  // Answers a question in place of the user: true for the confirm button.
  using Chooser = std::function<bool(const QString& message)>;

  // The button Return presses.
  enum class DefaultButton { Confirm, Cancel };

  // Either names its window by `title`, or by the program's name without
  // one: a window manager, or none, shows no window without its name.
  static void present(const QString& message);
  // A question with two buttons, the confirm one first; true when it was
  // chosen. Closing the alert any other way cancels. `near`, in the
  // screen's coordinates, is what it asks about where it has a place: the
  // question opens just below it (above where the screen has no room
  // below), inside the screen.
  static bool confirm(const QString& message, const QString& confirmTitle,
                      const QString& cancelTitle,
                      DefaultButton defaultButton = DefaultButton::Confirm,
                      const QString& title = QString(), const QRect& near = QRect());
  // The question confirm shows, parented to `parent`, to be run or shown.
  static std::unique_ptr<QMessageBox> question(const QString& message, const QString& confirmTitle,
                                               const QString& cancelTitle,
                                               DefaultButton defaultButton, const QString& title,
                                               QWidget* parent);

  // Tests take the alerts instead of a modal loop; an empty recorder shows
  // them again. Returns the previous recorder.
  static Recorder setRecorder(Recorder recorder);
  // Tests answer questions; an empty chooser shows them again.
  static Chooser setChooser(Chooser chooser);
};

#endif  // BRIXO_APP_KIT_ALERT_PRESENTER_H_
