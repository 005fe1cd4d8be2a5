#ifndef BRIXO_APP_CHAT_UPLOAD_FILE_CHOOSER_H_
#define BRIXO_APP_CHAT_UPLOAD_FILE_CHOOSER_H_

#include <QString>
#include <functional>

class QWidget;

// Asks the user for one existing file to upload: by default a window-modal
// file dialog on the given window. Tests put a chooser of their own in.
class UploadFileChooser {
 public:
  // The chosen file and the folder the dialog showed; not called on cancel.
  using Chosen = std::function<void(const QString& path, const QString& folder)>;
  using Chooser = std::function<void(QWidget* window, Chosen chosen)>;

  static void choose(QWidget* window, Chosen chosen);
  // An empty chooser brings the dialog back.
  static void setChooser(Chooser chooser);

 private:
  static void chooseInDialog(QWidget* window, Chosen chosen);
};

#endif  // BRIXO_APP_CHAT_UPLOAD_FILE_CHOOSER_H_
