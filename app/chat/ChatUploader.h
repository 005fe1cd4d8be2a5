#ifndef BRIXO_APP_CHAT_CHAT_UPLOADER_H_
#define BRIXO_APP_CHAT_CHAT_UPLOADER_H_

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "app/chat/UploadPreparation.h"
#include "app/files/UploadFileViewControllerDelegate.h"
#include "cocoa/BXCTypes.h"

class BXCEntityManager;
class BXCFileOffer;
class UploadFileViewController;
class ViewController;
class QImage;
class QProgressBar;
class QUrl;
class QWidget;
struct BXCError;
struct BXCProgress;

// The chat view's uploads: one at a time, each into the conversation named
// when it was confirmed, its progress in a bar from 0 to 1000 standing for 0
// to 1. One confirmed while another runs waits for it and then starts; the
// bar's text says how many wait. The last end hides the bar; every failure is
// also said in an alert that names the file and why: the file could not be
// sent as it was, the service could not be reached or the connection was
// lost, or the service refused it.
class ChatUploader : public QObject, public UploadFileViewControllerDelegate {
  Q_OBJECT

 public:
  static constexpr int kProgressBarMaximum = 1000;

  explicit ChatUploader(QProgressBar& progressBar, QObject* parent = nullptr);
  ~ChatUploader() override;

  // What the upload sheet opens with for a file the user offers: none, with
  // an alert that says why, for one that is not a regular file that can be
  // read.
  static std::optional<UploadPreparation> preparationOf(const UploadFile& file);
  // The same for a file dropped or pasted; none for an address that names
  // no local file.
  static std::optional<UploadPreparation> preparationOfDropped(const QUrl& url);
  // Asks the user for a file (UploadFileChooser) and hands on its
  // preparation; not called on cancel.
  static void chooseFile(QWidget* window,
                         std::function<void(std::optional<UploadPreparation>)> chosen);
  // A pasted image, named after now; none when it cannot be encoded.
  static std::optional<UploadPreparation> preparationOfImage(const QImage& image);
  // The picture of a finished screen capture; none for a cancelled one.
  static std::optional<UploadPreparation> preparationOfCapture(const QVariantMap& userInfo);
  // The upload sheet about to open shows `upload`; set again with none once
  // it is open.
  void setPendingUpload(std::optional<UploadPreparation> upload);
  // Fills the sheet when `destination` is one and hears its upload.
  void prepareSheet(ViewController* destination);
  // The conversation open now, which a sheet opened from now on uploads into.
  void setConversation(const QString& channelID, BXCChannelType channelType);
  // uploadFileViewController:uploadFile:fileName:fileTitle:fileExtension:
  // uploads into the conversation the sheet was opened in, though another
  // may have opened since; waits while one runs.
  void uploadFile(UploadFileViewController& sheet, const QByteArray& data, const QString& fileName,
                  const QString& fileTitle, const QString& fileExtension) override;
  // The same for a file on disk (uploadFileAtPath below).
  void uploadFileAtPath(UploadFileViewController& sheet, const BXCFileOffer& file,
                        const QString& fileName, const QString& fileTitle,
                        const QString& fileExtension) override;

  // Sends the bytes, once the uploads confirmed before have ended. False,
  // with a developer line, when there is no session; that upload is dropped.
  bool uploadFile(const QByteArray& data, const QString& fileName, const QString& fileTitle,
                  const QString& fileExtension, const QString& channelID,
                  BXCChannelType channelType);
  // The same for the offered file, read from disk as it is sent. One that
  // is no longer a regular file that can be read (it may have gone or
  // changed kind while the sheet was open) is refused in an alert; one
  // changed otherwise fails as it is sent.
  bool uploadFileAtPath(const BXCFileOffer& file, const QString& fileName, const QString& fileTitle,
                        const QString& fileExtension, const QString& channelID,
                        BXCChannelType channelType);

  bool isUploading() const { return isUploading_; }
  // The last upload's progress, kept after its end.
  const std::shared_ptr<BXCProgress>& fileUploadProgress() const { return fileUploadProgress_; }

 private:
  using Start = std::function<void(BXCEntityManager& files, std::shared_ptr<BXCProgress>* progress,
                                   std::function<void(const std::string&, int64_t)> success,
                                   std::function<void(const BXCError&)> failure)>;
  // An upload confirmed and not yet started, with the front it goes through.
  struct Waiting {
    std::shared_ptr<BXCEntityManager> files;
    QString fileName;
    Start begin;
  };

  bool start(const QString& fileName, Start begin);
  void startNext();
  void showFraction(double fraction);
  // The bar says how many uploads wait behind the running one.
  void showWaiting();
  void finish();
  void fail(const BXCError& error, const QString& fileName);

  QPointer<QProgressBar> progressBar_;
  bool isUploading_ = false;
  std::shared_ptr<BXCProgress> fileUploadProgress_;
  // The front of the running upload, kept so that its end is heard even when
  // the session's fronts are replaced meanwhile.
  std::shared_ptr<BXCEntityManager> uploadFront_;
  std::deque<Waiting> waiting_;
  // What the upload sheet being opened is prepared with.
  std::optional<UploadPreparation> pendingUpload_;
  QString channelID_;
  BXCChannelType channelType_ = BXCChannelTypeNone;
  // The conversation the sheet last prepared was opened in.
  QString sheetChannelID_;
  BXCChannelType sheetChannelType_ = BXCChannelTypeNone;
};

#endif  // BRIXO_APP_CHAT_CHAT_UPLOADER_H_
