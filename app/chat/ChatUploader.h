#ifndef BRIXO_APP_CHAT_CHAT_UPLOADER_H_
#define BRIXO_APP_CHAT_CHAT_UPLOADER_H_

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "cocoa/BXCTypes.h"

class BXCEntityManager;
class BXCFileOffer;
class QProgressBar;
struct BXCError;
struct BXCProgress;

// The chat view's uploads: one at a time, into the conversation named when
// it starts, its progress in a bar from 0 to 1000 standing for 0 to 1. Its
// end hides the bar; a file that could not be sent as it was, or a size the
// service refused, is also said in an alert.
class ChatUploader : public QObject {
  Q_OBJECT

 public:
  static constexpr int kProgressBarMaximum = 1000;

  explicit ChatUploader(QProgressBar& progressBar, QObject* parent = nullptr);
  ~ChatUploader() override;

  // False, with a developer line, when an upload is running or there is no
  // session; that upload is dropped.
  bool upload(const QByteArray& data, const QString& fileName, const QString& fileTitle,
              const QString& fileExtension, const QString& channelID, BXCChannelType channelType);
  // The same for the offered file, read from disk as it is sent.
  bool uploadFile(const BXCFileOffer& file, const QString& fileName, const QString& fileTitle,
                  const QString& fileExtension, const QString& channelID,
                  BXCChannelType channelType);

  bool isUploading() const { return isUploading_; }
  // The last upload's progress, kept after its end.
  const std::shared_ptr<BXCProgress>& fileUploadProgress() const { return fileUploadProgress_; }

 private:
  using Start = std::function<void(BXCEntityManager& files, std::shared_ptr<BXCProgress>* progress,
                                   std::function<void(const std::string&, int64_t)> success,
                                   std::function<void(const BXCError&)> failure)>;
  bool start(const QString& fileName, const Start& begin);
  void showFraction(double fraction);
  void finish();
  void fail(const BXCError& error, const QString& fileName);

  QPointer<QProgressBar> progressBar_;
  bool isUploading_ = false;
  std::shared_ptr<BXCProgress> fileUploadProgress_;
  // The front of the running upload, kept so that its end is heard even when
  // the session's fronts are replaced meanwhile.
  std::shared_ptr<BXCEntityManager> uploadFront_;
};

#endif  // BRIXO_APP_CHAT_CHAT_UPLOADER_H_
