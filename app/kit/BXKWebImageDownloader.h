#ifndef BRIXO_APP_KIT_BXK_WEB_IMAGE_DOWNLOADER_H_
#define BRIXO_APP_KIT_BXK_WEB_IMAGE_DOWNLOADER_H_

#include <QByteArray>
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

class QNetworkReply;
class QNetworkRequest;

// Loads pictures from http and https addresses, one at a time in the order
// asked, with the peer's certificate checked. Lives on the GUI thread;
// completions run there, a null image for any failure.
class BXKWebImageDownloader : public QObject {
  Q_OBJECT

 public:
  using Completed = std::function<void(const QImage& image)>;

  static BXKWebImageDownloader& sharedDownloader();

  BXKWebImageDownloader();
  ~BXKWebImageDownloader() override;

  // downloadImageWithURL:completed: an address of any other scheme completes
  // null on the next turn of the main queue, without a request.
  void downloadImageWithURL(const QUrl& url, Completed completed);

  // A download that stalls this long fails, so it cannot hold up the queue.
  void setTransferTimeout(std::chrono::milliseconds timeout) { transferTimeout_ = timeout; }

  // Downloads asked for whose completions have not run yet.
  int currentDownloadCount() const { return static_cast<int>(waiting_.size()) + (busy_ ? 1 : 0); }

 private:
  struct Download {
    QUrl url;
    Completed completed;
  };

  void startNext();
  void finished(QNetworkReply* reply);
  void complete(const QImage& image);
  QNetworkRequest requestFor(const QUrl& url);
  const QList<QSslCertificate>& caCertificates();

  QNetworkAccessManager network_;
  std::deque<Download> waiting_;
  bool busy_ = false;
  Completed current_;
  std::chrono::milliseconds transferTimeout_{std::chrono::seconds(60)};
  // The CA list for the `ca_file` setting, read again when the setting changes.
  QString caFile_;
  QList<QSslCertificate> caCertificates_;
};

#endif  // BRIXO_APP_KIT_BXK_WEB_IMAGE_DOWNLOADER_H_
