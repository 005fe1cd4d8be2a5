#ifndef BRIXO_APP_CHAT_UPLOAD_FILE_DIALOG_H_
#define BRIXO_APP_CHAT_UPLOAD_FILE_DIALOG_H_

#include <QFileDialog>

// The open panel of an upload: a file that cannot be uploaded (a FIFO, a
// device, one that cannot be read) is refused in an alert over the panel,
// which stays open for another choice. Folders still open as they do.
class UploadFileDialog : public QFileDialog {
  Q_OBJECT

 public:
  explicit UploadFileDialog(QWidget* parent);

  void accept() override;
};

#endif  // BRIXO_APP_CHAT_UPLOAD_FILE_DIALOG_H_
