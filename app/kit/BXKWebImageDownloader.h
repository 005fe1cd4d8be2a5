#ifndef BRIXO_APP_KIT_BXK_WEB_IMAGE_DOWNLOADER_H_
#define BRIXO_APP_KIT_BXK_WEB_IMAGE_DOWNLOADER_H_

#include <QImage>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>

#include "app/kit/BXKWebImage.h"

class QNetworkReply;
class QNetworkRequest;

// Loads pictures from http and https addresses, a few at a time in the
// order asked, with the peer's certificate checked. A slow or hostile
// address holds one place for no longer than its deadline and gets no more
// than a picture's worth of memory. Lives on the GUI thread; completions run
// there, a null image for any failure.
class BXKWebImageDownloader : public QObject {
  Q_OBJECT

 public:
  using Completed = std::function<void(const QImage& image)>;
  using PictureCompleted = std::function<void(const BXKWebImage& picture)>;
  // The reply's bytes, undecoded; empty for any failure.
  using DataCompleted = std::function<void(const QByteArray& data)>;

  static constexpr int kMaxConcurrentDownloads = 4;
  static constexpr qint64 kMaxReplyBytes = 32 * 1024 * 1024;
  static constexpr qint64 kMaxPixels = 64 * 1000 * 1000;

  static BXKWebImageDownloader& sharedDownloader();

  BXKWebImageDownloader();
  ~BXKWebImageDownloader() override;

  // downloadImageWithURL:completed: an address of any other scheme completes
  // null on the next turn of the main queue, without a request.
  void downloadImageWithURL(const QUrl& url, Completed completed);
  // The same, with the bytes of a picture that moves.
  void downloadPictureWithURL(const QUrl& url, PictureCompleted completed);
  // The same, handing over the bytes for the caller to decode.
  void downloadDataWithURL(const QUrl& url, DataCompleted completed);

  // A download that receives nothing for this long fails.
  void setTransferTimeout(std::chrono::milliseconds timeout) { transferTimeout_ = timeout; }
  // A download that has not finished this long after it started fails, even
  // while bytes trickle in.
  void setTransferDeadline(std::chrono::milliseconds deadline) { transferDeadline_ = deadline; }

  // Downloads asked for whose completions have not run yet.
  int currentDownloadCount() const {
    return static_cast<int>(waiting_.size()) + running_ + decoding_;
  }

 private:
  struct Download {
    QUrl url;
    DataCompleted completed;
  };
  struct Transfer;

  void startNext();
  void start(Download download);
  void finished(QNetworkReply* reply, const std::shared_ptr<Transfer>& transfer);
  void decode(const QByteArray& data, PictureCompleted completed);
  void complete(const std::shared_ptr<Transfer>& transfer, const QByteArray& data);
  QNetworkRequest requestFor(const QUrl& url);
  const QList<QSslCertificate>& caCertificates();

  QNetworkAccessManager network_;
  std::deque<Download> waiting_;
  int running_ = 0;
  int decoding_ = 0;
  std::chrono::milliseconds transferTimeout_{std::chrono::seconds(60)};
  std::chrono::milliseconds transferDeadline_{std::chrono::seconds(60)};
  // The CA list for the `ca_file` setting, read again when the setting changes.
  QString caFile_;
  QList<QSslCertificate> caCertificates_;
};

#endif  // BRIXO_APP_KIT_BXK_WEB_IMAGE_DOWNLOADER_H_
