/*
 * Queues picture requests and runs a few at a time, sharing the places out between hosts. A
 * request waits in one queue until a place is free for its host; when its reply arrives the place
 * is given back, the queue is scanned again, and then the bytes go to the caller. Picture requests
 * add a decode on the worker pool between the bytes and the completion. The counts of running
 * downloads, of places per host and of decodes carry no lock, so they are touched on the GUI
 * thread alone.
 */
#include "app/kit/BXKWebImageDownloader.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QMetaObject>
#include <QPointer>
#include <optional>
#include <utility>
#include <vector>

#include "app/kit/BackgroundWork.h"
#include "cocoa/BXCNetworkingObject.h"

namespace {

constexpr int64_t kStatusOK = 200;

bool IsWebAddress(const QUrl& url) {
  return (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
         !url.host().isEmpty();
}

}  // namespace

BXKWebImageDownloader& BXKWebImageDownloader::sharedDownloader() {
  // Goes with the application object, before the core's runtime ends.
  static QPointer<BXKWebImageDownloader> downloader;
  // The QPointer turns null when the application object deletes its child, so a call under a later
  // application object builds a new downloader instead of using a dead one.
  if (downloader.isNull()) {
    downloader = std::make_unique<BXKWebImageDownloader>().release();
    downloader->setParent(QCoreApplication::instance());
  }
  return *downloader;
}

// The allocation limit is in megabytes and holds for every QImageReader in the process. The
// division drops the fraction, hence the added one: 10,000,000 pixels would be 40,000,000 bytes,
// 38 after the division and 39 as the limit.
BXKWebImageDownloader::BXKWebImageDownloader() : network_(std::make_unique<BXCNetworkingObject>()) {
  // The second guard behind the pixel count: no single picture gets more
  // than one of the largest allowed pictures in 32-bit colour.
  QImageReader::setAllocationLimit(static_cast<int>(kMaxPixels * 4 / (1024 * 1024)) + 1);
  setLowSpeedLimit(kDefaultLowSpeedLimit, kDefaultLowSpeedTime);
  setTransferDeadline(kDefaultTransferDeadline);
}

// Defined here because the header only declares BXCNetworkingObject, and the unique_ptr needs the
// whole type to delete it.
BXKWebImageDownloader::~BXKWebImageDownloader() = default;

void BXKWebImageDownloader::setLowSpeedLimit(long bytesPerSecond,
                                             std::chrono::milliseconds window) {
  network_->setLowSpeedLimit(bytesPerSecond, window);
}

void BXKWebImageDownloader::setTransferDeadline(std::chrono::milliseconds deadline) {
  network_->setDownloadDeadline(deadline);
}

void BXKWebImageDownloader::downloadImageWithURL(const QUrl& url, Completed completed) {
  downloadPictureWithURL(url, [completed = std::move(completed)](const BXKWebImage& picture) {
    if (completed) completed(picture.image);
  });
}

void BXKWebImageDownloader::downloadPictureWithURL(const QUrl& url, PictureCompleted completed) {
  downloadDataWithURL(url, [this, completed = std::move(completed)](const QByteArray& data) {
    // Empty bytes stand for a failure, which completes at once without taking a worker.
    if (data.isEmpty()) {
      if (completed) completed(BXKWebImage());
      return;
    }
    decode(data, completed);
  });
}

void BXKWebImageDownloader::downloadDataWithURL(const QUrl& url, DataCompleted completed) {
  if (!IsWebAddress(url)) {
    qWarning("not loading a picture from \"%s\"", qPrintable(url.scheme()));
    // Queued, so that the completion does not run inside the caller's own call; with this object
    // as context, it is dropped if the downloader goes first.
    QMetaObject::invokeMethod(
        this,
        [completed = std::move(completed)] {
          if (completed) completed(QByteArray());
        },
        Qt::QueuedConnection);
    return;
  }
  waiting_.push_back({url, std::move(completed)});
  startNext();
}

void BXKWebImageDownloader::startNext() {
  // A host that may not start is passed over and keeps its turn, so it does not hold up those
  // behind it. With two downloads from host a running and a, b queued, a stays and b starts.
  for (auto next = waiting_.begin();
       next != waiting_.end() && running_ < kMaxConcurrentDownloads;) {
    if (!mayStart(next->url.host())) {
      ++next;
      continue;
    }
    Download download = std::move(*next);
    next = waiting_.erase(next);
    start(std::move(download));
  }
}

bool BXKWebImageDownloader::mayStart(const QString& host) const {
  const auto held = runningByHost_.find(host);
  const int places = held == runningByHost_.end() ? 0 : held->second;
  // Counts on the caller having checked that a place is free. With 2 of 4 running, a host holding
  // one may take a second, since 4 - 2 > 1; with 3 running the last place is left for a host
  // holding none.
  return places == 0 || (places < kMaxDownloadsPerHost && kMaxConcurrentDownloads - running_ > 1);
}

void BXKWebImageDownloader::start(Download download) {
  // Both counts go up before the request is made, so its handler finds a place to give back.
  ++running_;
  const QString host = download.url.host();
  ++runningByHost_[host];
  network_->dataTaskWithURL(download.url.toString(QUrl::FullyEncoded).toStdString(),
                            [this, host, completed = std::move(download.completed)](
                                const BXCURLResponse& response, std::vector<uint8_t> data,
                                const std::optional<BXCError>& error) {
                              if (error || response.statusCode != kStatusOK) {
                                qWarning("picture download failed: %s",
                                         error ? error->localizedDescription.c_str()
                                               : qPrintable(QString::number(response.statusCode)));
                                return finished(host, completed, QByteArray());
                              }
                              // This constructor copies, so the bytes outlive the handler's vector
                              // and can be shared with a decode worker.
                              QByteArray bytes(reinterpret_cast<const char*>(data.data()),
                                               qsizetype(data.size()));
                              data = {};
                              finished(host, completed, bytes);
                            });
}

void BXKWebImageDownloader::finished(const QString& host, const DataCompleted& completed,
                                     const QByteArray& data) {
  --running_;
  // Hosts with no download leave the map, which keeps it from growing with each host ever seen;
  // mayStart reads a missing host as holding none.
  if (--runningByHost_[host] == 0) runningByHost_.erase(host);
  // The place is free before the picture is decoded.
  startNext();
  if (completed) completed(data);
}

// Decoding a large picture would freeze the window.
void BXKWebImageDownloader::decode(const QByteArray& data, PictureCompleted completed) {
  ++decoding_;
  // The work holds only the bytes and does not touch the downloader, which may be destroyed while
  // a worker decodes.
  bxk::runInBackground<BXKWebImage>([data] { return BXKWebImage::decode(data, kMaxPixels); },
                                    [self = QPointer<BXKWebImageDownloader>(this),
                                     completed = std::move(completed)](BXKWebImage picture) {
                                      if (!self) return;
                                      // Lowered before the completion runs, so a count read inside
                                      // it no longer includes this picture.
                                      --self->decoding_;
                                      if (completed) completed(picture);
                                    },
                                    bxk::decodePool());
}
