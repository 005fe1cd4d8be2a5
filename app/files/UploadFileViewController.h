#ifndef BRIXO_APP_FILES_UPLOAD_FILE_VIEW_CONTROLLER_H_
#define BRIXO_APP_FILES_UPLOAD_FILE_VIEW_CONTROLLER_H_

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "app/files/UploadFileViewControllerDelegate.h"
#include "app/kit/ViewController/ViewController.h"
#include "app/kit/WeakDelegate.h"
#include "cocoa/BXCFileOffer.h"

namespace Ui {
class UploadFileViewController;
}

class QLabel;
class QLineEdit;
class QPushButton;

// The sheet that confirms an upload: a preview, the editable name, Cancel
// and Upload. It hands at most one upload on and sends nothing itself.
class UploadFileViewController : public ViewController {
  Q_OBJECT

 public:
  UploadFileViewController();
  ~UploadFileViewController() override;

  // Heard only while `owner` lives.
  template <typename Owner>
  void setDelegate(Owner* owner) {
    delegate_.set(owner);
  }

  // Before the view loads. The name keeps what follows its last "/"; a name
  // typed in goes on as typed, as file name and title. The title given here
  // is not used.
  void prepareForUploadField(const QByteArray& data, const QString& fileName,
                             const QString& fileTitle);
  // As prepareForUploadField for the offered file, which the sheet never
  // reads on the GUI thread: its preview, when it is a picture, is decoded
  // on a worker at the size drawn, its kind icon standing in till then.
  void prepareForUploadFile(const BXCFileOffer& file, const QString& fileName,
                            const QString& fileTitle);

  void viewDidLoad() override;
  void viewWillAppear() override;

  void _submitButtonClick();
  void _cancelButtonClick();

  QString fileName() const { return fileName_; }
  QString filePath() const { return filePath_; }
  QString fileExtension() const { return fileExtension_; }
  const QImage& filePreviewImage() const { return filePreviewImage_; }

  QLabel* uploadImageView() const;
  QLineEdit* fileNameTextField() const;
  QPushButton* cancelButton() const;
  QPushButton* uploadButton() const;

 protected:
  void setupUi(QWidget* root) override;

 private:
  void takeName(const QString& fileName);
  void showPreview(const QImage& image);
  void loadFilePreview();
  void dismiss();

  std::unique_ptr<Ui::UploadFileViewController> ui_;
  WeakDelegate<UploadFileViewControllerDelegate> delegate_;
  bool prepared_ = false;
  QByteArray fileData_;
  std::optional<BXCFileOffer> fileOffer_;
  QString filePath_;
  QString fileName_;
  QString fileExtension_;
  QImage filePreviewImage_;
};

#endif  // BRIXO_APP_FILES_UPLOAD_FILE_VIEW_CONTROLLER_H_
