/*
 * Runs uploads one at a time from a queue. A file, image or capture first becomes a preparation,
 * which fills the upload sheet; the sheet's confirmation returns through the delegate methods and
 * is queued as a closure that holds its own arguments. startNext takes the entry at the front,
 * points the bar at that entry's manager and calls the closure. Success and failure both pass
 * through finish, which clears the running state and starts the next entry.
 */
#include "app/chat/ChatUploader.h"

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QProgressBar>
#include <QUrl>
#include <QVariant>
#include <cmath>
#include <vector>

#include "app/chat/ChatUploadProgress.h"
#include "app/chat/UploadFileChooser.h"
#include "app/files/UploadFileViewController.h"
#include "app/kit/AlertPresenter.h"
#include "app/kit/AppLog.h"
#include "cocoa/BXCEntityManager.h"

ChatUploader::ChatUploader(QProgressBar& progressBar, QObject* parent)
    : QObject(parent), progressBar_(&progressBar) {
  progressBar.setRange(0, kProgressBarMaximum);
  progressBar.hide();
}

ChatUploader::~ChatUploader() {
  // The manager is shared and may live on after this object, so the observer it was given is taken
  // back.
  if (uploadFront_) uploadFront_->setUploadProgressObserver({});
}

std::optional<UploadPreparation> ChatUploader::preparationOf(const UploadFile& file) {
  if (const std::optional<QString> refusal = file.refusal()) {
    AlertPresenter::present(*refusal);
    return std::nullopt;
  }
  return UploadPreparation::fromUploadFile(file);
}

std::optional<UploadPreparation> ChatUploader::preparationOfDropped(const QUrl& url) {
  const std::optional<UploadFile> file = UploadFile::fromDroppedURL(url);
  return file ? preparationOf(*file) : std::nullopt;
}

void ChatUploader::chooseFile(QWidget* window,
                              std::function<void(std::optional<UploadPreparation>)> chosen) {
  // The callback also runs for a refused file, after its alert and with none, so the receiver must
  // accept an empty preparation.
  UploadFileChooser::choose(
      window, [chosen = std::move(chosen)](const QString& path, const QString& folder) {
        chosen(preparationOf(UploadFile::fromChosenPath(path, folder)));
      });
}

std::optional<UploadPreparation> ChatUploader::preparationOfImage(const QImage& image) {
  return UploadPreparation::fromImage(image, QDateTime::currentDateTime());
}

std::optional<UploadPreparation> ChatUploader::preparationOfCapture(const QVariantMap& userInfo) {
  const QVariant picture = userInfo.value(QStringLiteral("image"));
  // A missing "image" entry gives an invalid variant, which cannot convert, so a capture without a
  // picture ends here.
  if (!picture.canConvert<QImage>()) return std::nullopt;
  const QImage image = picture.value<QImage>();
  if (image.isNull()) return std::nullopt;
  return preparationOfImage(image);
}

void ChatUploader::setPendingUpload(std::optional<UploadPreparation> upload) {
  pendingUpload_ = std::move(upload);
}

void ChatUploader::prepareSheet(ViewController* destination) {
  auto* const sheet = dynamic_cast<UploadFileViewController*>(destination);
  if (!sheet) return;
  sheet->setDelegate(this);
  // Copied now and not read at the confirmation, since setConversation may move channelID_ on
  // while the sheet is open.
  sheetChannelID_ = channelID_;
  sheetChannelType_ = channelType_;
  if (!pendingUpload_) return;
  // Without a file offer the preparation carries its bytes in data; with one, the offer itself is
  // handed to the sheet.
  if (!pendingUpload_->fileOffer) {
    sheet->prepareForUploadField(pendingUpload_->data, pendingUpload_->fileName,
                                 pendingUpload_->fileName);
  } else {
    sheet->prepareForUploadFile(*pendingUpload_->fileOffer, pendingUpload_->fileName,
                                pendingUpload_->fileName);
  }
}

void ChatUploader::setConversation(const QString& channelID, BXCChannelType channelType) {
  channelID_ = channelID;
  channelType_ = channelType;
}

void ChatUploader::uploadFile(UploadFileViewController&, const QByteArray& data,
                              const QString& fileName, const QString& fileTitle,
                              const QString& fileExtension) {
  uploadFile(data, fileName, fileTitle, fileExtension, sheetChannelID_, sheetChannelType_);
}

void ChatUploader::uploadFileAtPath(UploadFileViewController&, const BXCFileOffer& file,
                                    const QString& fileName, const QString& fileTitle,
                                    const QString& fileExtension) {
  uploadFileAtPath(file, fileName, fileTitle, fileExtension, sheetChannelID_, sheetChannelType_);
}

bool ChatUploader::uploadFile(const QByteArray& data, const QString& fileName,
                              const QString& fileTitle, const QString& fileExtension,
                              const QString& channelID, BXCChannelType channelType) {
  // The closure copies its arguments, since it may run long after this call has returned.
  return start(fileName, [=](BXCEntityManager& files, std::shared_ptr<BXCProgress>* progress,
                             auto success, auto failure) {
    // The vector is made only as the upload starts. Until then the entry holds a QByteArray, whose
    // copies share one buffer.
    const std::vector<uint8_t> bytes(data.begin(), data.end());
    files.uploadTaskForImageData(bytes, fileName.toStdString(), fileTitle.toStdString(),
                                 fileExtension.toStdString(), channelID.toStdString(), channelType,
                                 progress, std::move(success), std::move(failure));
  });
}

bool ChatUploader::uploadFileAtPath(const BXCFileOffer& file, const QString& fileName,
                                    const QString& fileTitle, const QString& fileExtension,
                                    const QString& channelID, BXCChannelType channelType) {
  // Checked before queueing, so a refused file takes no place in the queue and leaves the count on
  // the bar alone.
  const UploadFile offered{QUrl::fromLocalFile(QFile::decodeName(file.path().c_str())), fileName};
  if (const std::optional<QString> refusal = offered.refusal()) {
    AlertPresenter::present(*refusal);
    return false;
  }
  return start(fileName, [=](BXCEntityManager& files, std::shared_ptr<BXCProgress>* progress,
                             auto success, auto failure) {
    files.uploadTaskForFile(file, fileName.toStdString(), fileTitle.toStdString(),
                            fileExtension.toStdString(), channelID.toStdString(), channelType,
                            progress, std::move(success), std::move(failure));
  });
}

bool ChatUploader::start(const QString& fileName, Start begin) {
  // Taken now and kept in the entry, so an upload that waits still goes through the manager that
  // was current when it was confirmed.
  std::shared_ptr<BXCEntityManager> files = BXCEntityManager::sharedManager();
  if (!files) {
    qCInfo(appLog, "no session to upload %s into", qPrintable(fileName));
    return false;
  }
  waiting_.push_back({std::move(files), fileName, std::move(begin)});
  // With nothing running, the entry just pushed is popped at once and a lone upload shows no
  // count. With one running it stays queued, and the bar says that 1 waits.
  if (!isUploading_) startNext();
  showWaiting();
  return true;
}

void ChatUploader::showWaiting() {
  if (progressBar_)
    ChatUploadProgress::showWaiting(*progressBar_, static_cast<int>(waiting_.size()));
}

void ChatUploader::startNext() {
  if (waiting_.empty()) return;
  // Taken off the queue before it begins, so the count leaves it out and finish can go straight to
  // the one behind it.
  const Waiting next = std::move(waiting_.front());
  waiting_.pop_front();
  showWaiting();
  if (progressBar_) progressBar_->show();
  showFraction(0);
  const QPointer<ChatUploader> self(this);
  next.files->setUploadProgressObserver([self](const BXCProgress& progress) {
    if (self) self->showFraction(progress.fractionCompleted());
  });
  // The running state is set before begin is called, so that an end reported from within that call
  // finds what finish has to clear.
  isUploading_ = true;
  uploadFront_ = next.files;
  // The front's one progress object still holds the last upload's end: the
  // bar stays at 0 until this upload reports.
  std::shared_ptr<BXCProgress> progress;
  next.begin(
      *next.files, &progress,
      [self](const std::string&, int64_t) {
        if (self) self->finish();
      },
      [self, fileName = next.fileName](const BXCError& error) {
        if (self) self->fail(error, fileName);
      });
  if (progress) fileUploadProgress_ = progress;
}

void ChatUploader::showFraction(double fraction) {
  // Rounded to the nearest step: 0.4567 gives 456.7 and sets 457, where a plain cast would cut it
  // to 456.
  if (progressBar_)
    progressBar_->setValue(static_cast<int>(std::lround(fraction * kProgressBarMaximum)));
}

// The next upload waiting, if any, starts at once.
void ChatUploader::finish() {
  // Cleared before startNext runs, as the next upload may set its own observer on the same
  // manager.
  if (uploadFront_) uploadFront_->setUploadProgressObserver({});
  uploadFront_.reset();
  isUploading_ = false;
  if (!waiting_.empty()) {
    startNext();
  } else if (progressBar_) {
    progressBar_->hide();
  }
}

// Every failure is said, naming the file: an upload the user confirmed never
// ends as if it went.
void ChatUploader::fail(const BXCError& error, const QString& fileName) {
  // Read before finish, which may start the next upload at once and so replace
  // fileUploadProgress_.
  const qint64 size = fileUploadProgress_ ? fileUploadProgress_->totalUnitCount : 0;
  finish();
  const QString reason = QString::fromStdString(error.localizedDescription);
  // The two named codes are tested before the sign of the code, so that each keeps its own alert
  // even if its value is positive.
  if (error.code == BXCNetworkingObject::kUploadFileErrorCode) {
    AlertPresenter::present(qtTrId("S_UPLOAD_FAILED_ALERT").arg(fileName, reason));
  } else if (error.code == BXCEntityManager::kUploadTooLargeCode) {
    AlertPresenter::present(
        qtTrId("S_UPLOAD_TOO_LARGE_ALERT").arg(fileName, QLocale().formattedDataSize(size)));
  } else if (error.code > 0) {
    // A refusal's status says more than the fixed text that comes with it;
    // an accepted upload whose reply did not read has only the text.
    constexpr int64_t kAccepted = 200;
    // A code of 503 that matched neither constant above reads "HTTP status 503"; 200 shows the
    // error's own text.
    const QString why =
        error.code == kAccepted ? reason : QStringLiteral("HTTP status %1").arg(error.code);
    AlertPresenter::present(qtTrId("S_UPLOAD_SERVICE_FAILED_ALERT").arg(fileName, why));
  } else {
    // No answer at all: the service was not reached, or the connection went.
    AlertPresenter::present(qtTrId("S_UPLOAD_NO_CONNECTION_ALERT").arg(fileName, reason));
  }
}
