#ifndef BRIXO_APP_FILES_UPLOAD_FILE_VIEW_CONTROLLER_DELEGATE_H_
#define BRIXO_APP_FILES_UPLOAD_FILE_VIEW_CONTROLLER_DELEGATE_H_

class BXCFileOffer;
class QByteArray;
class QString;
class UploadFileViewController;

// Hears the upload the user confirmed in the upload sheet.
class UploadFileViewControllerDelegate {
 public:
  virtual ~UploadFileViewControllerDelegate() = default;

  virtual void uploadFile(UploadFileViewController& /*sheet*/, const QByteArray& /*data*/,
                          const QString& /*fileName*/, const QString& /*fileTitle*/,
                          const QString& /*fileExtension*/) {}
  // The same for a file on disk, which the delegate sends as offered.
  virtual void uploadFileAtPath(UploadFileViewController& /*sheet*/, const BXCFileOffer& /*file*/,
                                const QString& /*fileName*/, const QString& /*fileTitle*/,
                                const QString& /*fileExtension*/) {}
};

#endif  // BRIXO_APP_FILES_UPLOAD_FILE_VIEW_CONTROLLER_DELEGATE_H_
