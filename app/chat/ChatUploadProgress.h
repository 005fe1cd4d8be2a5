#ifndef BRIXO_APP_CHAT_CHAT_UPLOAD_PROGRESS_H_
#define BRIXO_APP_CHAT_CHAT_UPLOAD_PROGRESS_H_

#include <QObject>
#include <QPointer>

class QLabel;
class QProgressBar;

// The upload's bar under the message input with its percentage in a label
// beside it, never drawn over the bar. Both keep their room while hidden,
// so that nothing of the composer moves as an upload starts and ends. The
// label shows and hides with the bar.
class ChatUploadProgress : public QObject {
  Q_OBJECT

 public:
  // Owned by the bar.
  static void attach(QProgressBar& bar, QLabel& percentage);
  // The bar's text, beside it, says how many uploads wait behind the one it
  // shows (none: the percentage alone).
  static void showWaiting(QProgressBar& bar, int waiting);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ChatUploadProgress(QProgressBar& bar, QLabel& percentage);

  QPointer<QProgressBar> bar_;
  QPointer<QLabel> percentage_;
};

#endif  // BRIXO_APP_CHAT_CHAT_UPLOAD_PROGRESS_H_
