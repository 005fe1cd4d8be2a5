#include "app/kit/BXKWebImageDownloader.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QMetaObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QThreadPool>
#include <QTimer>
#include <memory>
#include <utility>

#include "app/kit/BackgroundWork.h"
#include "cocoa/Utils/BXCRuntime.h"

namespace {

// What waits in the network thread before the GUI thread takes it.
constexpr qint64 kReadBuffer = 256 * 1024;

bool IsWebAddress(const QUrl& url) {
  return (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
         !url.host().isEmpty();
}

QByteArray HostHeader(QUrl url) {
  url.setUserInfo(QString());
  return url.authority(QUrl::FullyEncoded).toLatin1();
}

}  // namespace

BXKWebImageDownloader& BXKWebImageDownloader::sharedDownloader() {
  // Goes with the application object, while Qt's network and bus are there.
  static QPointer<BXKWebImageDownloader> downloader;
  if (downloader.isNull()) {
    downloader = std::make_unique<BXKWebImageDownloader>().release();
    downloader->setParent(QCoreApplication::instance());
  }
  return *downloader;
}

// What one running download has gathered.
struct BXKWebImageDownloader::Transfer {
  DataCompleted completed;
  QByteArray data;
  bool tooLarge = false;
};

BXKWebImageDownloader::BXKWebImageDownloader() {
  // The second guard behind the pixel count: no single picture gets more
  // than one of the largest allowed pictures in 32-bit colour.
  QImageReader::setAllocationLimit(static_cast<int>(kMaxPixels * 4 / (1024 * 1024)) + 1);
  // Made at launch, so the list is ready before the first picture.
  caCertificatesReady();
}

BXKWebImageDownloader::~BXKWebImageDownloader() = default;

void BXKWebImageDownloader::downloadImageWithURL(const QUrl& url, Completed completed) {
  downloadPictureWithURL(url, [completed = std::move(completed)](const BXKWebImage& picture) {
    if (completed) completed(picture.image);
  });
}

void BXKWebImageDownloader::downloadPictureWithURL(const QUrl& url, PictureCompleted completed) {
  downloadDataWithURL(url, [this, completed = std::move(completed)](const QByteArray& data) {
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
  if (!caCertificatesReady()) return;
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
  return places == 0 || (places < kMaxDownloadsPerHost && kMaxConcurrentDownloads - running_ > 1);
}

void BXKWebImageDownloader::start(Download download) {
  ++running_;
  ++runningByHost_[download.url.host()];
  auto transfer = std::make_shared<Transfer>();
  transfer->completed = std::move(download.completed);
  QNetworkReply* const reply = network_.get(requestFor(download.url));
  // Bytes wait in the network thread only up to this much; the rest waits
  // in the socket, so an endless reply cannot outrun the limit below.
  reply->setReadBufferSize(kReadBuffer);
  const auto refuseOversized = [reply, transfer](qint64 size) {
    if (size <= kMaxReplyBytes || transfer->tooLarge) return;
    transfer->tooLarge = true;
    qWarning("picture reply over %lld bytes cut off", kMaxReplyBytes);
    reply->abort();
  };
  connect(reply, &QNetworkReply::metaDataChanged, this, [reply, transfer, refuseOversized] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid()) refuseOversized(length.toLongLong());
    // Room for the whole reply at once: a buffer that grew by copies would
    // hold the largest allowed reply twice. Pages not written cost nothing.
    if (!transfer->tooLarge) {
      transfer->data.reserve(length.isValid() ? length.toLongLong() : kMaxReplyBytes + kReadBuffer);
    }
  });
  connect(reply, &QNetworkReply::readyRead, this, [reply, transfer, refuseOversized] {
    transfer->data += reply->readAll();
    refuseOversized(transfer->data.size());
  });
  auto* const deadline = new QTimer(reply);
  deadline->setSingleShot(true);
  connect(deadline, &QTimer::timeout, reply, [reply] {
    qWarning("picture download over its deadline");
    reply->abort();
  });
  deadline->start(transferDeadline_);
  connect(reply, &QNetworkReply::finished, this,
          [this, reply, transfer, host = download.url.host()] { finished(reply, transfer, host); });
}

void BXKWebImageDownloader::finished(QNetworkReply* reply,
                                     const std::shared_ptr<Transfer>& transfer,
                                     const QString& host) {
  reply->deleteLater();
  --running_;
  if (--runningByHost_[host] == 0) runningByHost_.erase(host);
  const bool failed = reply->error() != QNetworkReply::NoError || transfer->tooLarge;
  if (failed) {
    qWarning("picture download failed: %s", qPrintable(reply->errorString()));
  } else {
    transfer->data += reply->readAll();
  }
  // The place is free before the picture is decoded.
  startNext();
  complete(transfer, failed ? QByteArray() : std::exchange(transfer->data, {}));
}

// Decoding a large picture would freeze the window.
void BXKWebImageDownloader::decode(const QByteArray& data, PictureCompleted completed) {
  ++decoding_;
  QThreadPool::globalInstance()->start([self = QPointer<BXKWebImageDownloader>(this), data,
                                        completed = std::move(completed)]() mutable {
    BXKWebImage picture = BXKWebImage::decode(data, kMaxPixels);
    QCoreApplication* const app = QCoreApplication::instance();
    if (app == nullptr) return;
    QMetaObject::invokeMethod(
        app,
        [self, completed = std::move(completed), picture = std::move(picture)] {
          if (!self) return;
          --self->decoding_;
          if (completed) completed(picture);
        },
        Qt::QueuedConnection);
  });
}

void BXKWebImageDownloader::complete(const std::shared_ptr<Transfer>& transfer,
                                     const QByteArray& data) {
  const DataCompleted completed = std::exchange(transfer->completed, nullptr);
  if (completed) completed(data);
}

QNetworkRequest BXKWebImageDownloader::requestFor(const QUrl& url) const {
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setTransferTimeout(static_cast<int>(transferTimeout_.count()));
  const bool https = url.scheme() == QLatin1String("https");
  if (https) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    if (!caCertificates_.isEmpty()) tls.setCaCertificates(caCertificates_);
    request.setSslConfiguration(tls);
  }
  const auto target = BXCConnectTarget(url.host().toStdString(), url.port(https ? 443 : 80));
  if (target) {
    // Like the core's connections: the logical host stays the Host header
    // and the name the certificate must carry.
    QUrl direct(url);
    direct.setHost(QString::fromStdString(target->host));
    direct.setPort(target->port);
    request.setUrl(direct);
    request.setRawHeader("Host", HostHeader(url));
    request.setPeerVerifyName(url.host());
  }
  return request;
}

bool BXKWebImageDownloader::caCertificatesReady() {
  const QString caFile = QString::fromStdString(BXCCurrentServiceSettings().ca_file);
  if (caLoading_) return false;
  if (caFile == caFile_) return true;
  loadCaCertificates(caFile);
  return false;
}

void BXKWebImageDownloader::loadCaCertificates(const QString& caFile) {
  caLoading_ = true;
  bxk::runInBackground<QList<QSslCertificate>>(
      [caFile] {
        const QList<QSslCertificate> extra = QSslCertificate::fromPath(caFile, QSsl::Pem);
        // The system's authorities stay trusted besides the extra ones.
        return extra.isEmpty() ? extra : QSslConfiguration::systemCaCertificates() + extra;
      },
      [self = QPointer<BXKWebImageDownloader>(this), caFile](QList<QSslCertificate> list) {
        if (!self) return;
        self->caLoading_ = false;
        self->caFile_ = caFile;
        self->caCertificates_ = std::move(list);
        self->startNext();
      });
}
