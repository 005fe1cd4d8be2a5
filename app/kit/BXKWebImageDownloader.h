#ifndef BRIXO_APP_KIT_BXK_WEB_IMAGE_DOWNLOADER_H_
#define BRIXO_APP_KIT_BXK_WEB_IMAGE_DOWNLOADER_H_

#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "app/kit/BXKPictureDecoder.h"
#include "app/kit/BXKWebImage.h"

class BXCNetworkingObject;

// Loads pictures from http and https addresses over the object API, a few at
// a time in the order asked, with the peer's certificate checked as for every
// request of the app. No host holds more than two places, and the last free
// place goes to a host that holds none, so slow hosts leave room for the
// others. A slow or hostile address holds a place for no longer than its
// deadline, or a few seconds under the speed floor (silence included), and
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
  static constexpr long kDefaultLowSpeedLimit = 1024;
  static constexpr std::chrono::milliseconds kDefaultLowSpeedTime{std::chrono::seconds(5)};
  static constexpr std::chrono::milliseconds kDefaultTransferDeadline{std::chrono::seconds(60)};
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

  // A download started afterwards that receives fewer than `bytesPerSecond`
  // over a whole `window` fails, and gives its place up.
  void setLowSpeedLimit(long bytesPerSecond, std::chrono::milliseconds window);
  // A download started afterwards that has not finished this long after it
  // started fails, whatever its speed.
  void setTransferDeadline(std::chrono::milliseconds deadline);

  // Downloads asked for whose completions have not run yet.
  int currentDownloadCount() const {
    return static_cast<int>(waiting_.size()) + running_ + decoding_;
  }

 private:
  struct Download {
    QUrl url;
    DataCompleted completed;
  };

  void startNext();
  bool mayStart(const QString& host) const;
  void start(Download download);
  void finished(const QString& host, const DataCompleted& completed, const QByteArray& data);
  void decode(const QByteArray& data, PictureCompleted completed);

  // Its handlers run only while it is there, so they may reach `this`.
  std::unique_ptr<BXCNetworkingObject> network_;
  std::deque<Download> waiting_;
  int running_ = 0;
  // The places each host holds.
  std::map<QString, int> runningByHost_;
  int decoding_ = 0;
};

#endif  // BRIXO_APP_KIT_BXK_WEB_IMAGE_DOWNLOADER_H_
