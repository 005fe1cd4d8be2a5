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
#include <map>
#include <memory>

#include "app/kit/BXKPictureDecoder.h"
#include "app/kit/BXKWebImage.h"

class QNetworkReply;
class QNetworkRequest;

// Loads pictures from http and https addresses, a few at a time in the
// order asked, with the peer's certificate checked. No host holds more than
// two places, and the last free place goes to a host that holds none, so
// slow hosts leave room for the others. A slow or hostile address holds a
// place for no longer than its deadline, or a few seconds of silence, and
// gets no more than a picture's worth of memory. Lives on the GUI thread;
// completions run there, a null image for any failure.
class BXKWebImageDownloader : public QObject {
  Q_OBJECT

 public:
  using Completed = std::function<void(const QImage& image)>;
  using PictureCompleted = std::function<void(const BXKWebImage& picture)>;
  // The reply's bytes, undecoded; empty for any failure.
  using DataCompleted = std::function<void(const QByteArray& data)>;

  static constexpr int kMaxConcurrentDownloads = 4;
  static constexpr int kMaxDownloadsPerHost = 2;
  static constexpr std::chrono::milliseconds kDefaultTransferTimeout{std::chrono::seconds(5)};
  static constexpr std::chrono::milliseconds kDefaultTransferDeadline{std::chrono::seconds(60)};
  static constexpr qint64 kMaxReplyBytes = 32 * 1024 * 1024;
  static constexpr qint64 kMaxPixels = BXKPictureDecoder::kMaxPixels;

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
  bool mayStart(const QString& host) const;
  void start(Download download);
  void finished(QNetworkReply* reply, const std::shared_ptr<Transfer>& transfer,
                const QString& host);
  void decode(const QByteArray& data, PictureCompleted completed);
  void complete(const std::shared_ptr<Transfer>& transfer, const QByteArray& data);
  QNetworkRequest requestFor(const QUrl& url) const;
  bool caCertificatesReady();
  void loadCaCertificates(const QString& caFile);

  QNetworkAccessManager network_;
  std::deque<Download> waiting_;
  int running_ = 0;
  // The places each host holds.
  std::map<QString, int> runningByHost_;
  int decoding_ = 0;
  std::chrono::milliseconds transferTimeout_ = kDefaultTransferTimeout;
  std::chrono::milliseconds transferDeadline_ = kDefaultTransferDeadline;
  // The CA list for the `ca_file` setting, read on a worker (the system's
  // list takes a good part of a second) and again when the setting changes;
  // downloads wait for it.
  QString caFile_;
  QList<QSslCertificate> caCertificates_;
  bool caLoading_ = false;
};

#endif  // BRIXO_APP_KIT_BXK_WEB_IMAGE_DOWNLOADER_H_
