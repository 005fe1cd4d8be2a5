#include "app/kit/BXKWebImageDownloader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QMetaObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QThreadPool>
#include <memory>
#include <utility>

#include "cocoa/Utils/BXCRuntime.h"

namespace {

bool IsWebAddress(const QUrl& url) {
  return (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
         !url.host().isEmpty();
}

// QImageReader keeps its allocation limit, so a hostile picture cannot
// claim the memory.
QImage DecodeImage(QByteArray data) {
  QBuffer buffer(&data);
  QImageReader reader(&buffer);
  QImage image;
  return reader.read(&image) ? image : QImage();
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

BXKWebImageDownloader::BXKWebImageDownloader() = default;

BXKWebImageDownloader::~BXKWebImageDownloader() = default;

void BXKWebImageDownloader::downloadImageWithURL(const QUrl& url, Completed completed) {
  if (!IsWebAddress(url)) {
    qWarning("not loading a picture from \"%s\"", qPrintable(url.scheme()));
    QMetaObject::invokeMethod(
        this,
        [completed = std::move(completed)] {
          if (completed) completed(QImage());
        },
        Qt::QueuedConnection);
    return;
  }
  waiting_.push_back({url, std::move(completed)});
  startNext();
}

void BXKWebImageDownloader::startNext() {
  if (busy_ || waiting_.empty()) return;
  Download next = std::move(waiting_.front());
  waiting_.pop_front();
  busy_ = true;
  current_ = std::move(next.completed);
  QNetworkReply* const reply = network_.get(requestFor(next.url));
  connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
}

void BXKWebImageDownloader::finished(QNetworkReply* reply) {
  reply->deleteLater();
  if (reply->error() != QNetworkReply::NoError) {
    qWarning("picture download failed: %s", qPrintable(reply->errorString()));
    complete(QImage());
    return;
  }
  // Decoding a large picture would freeze the window.
  QThreadPool::globalInstance()->start(
      [self = QPointer<BXKWebImageDownloader>(this), data = reply->readAll()]() mutable {
        QImage image = DecodeImage(std::move(data));
        QCoreApplication* const app = QCoreApplication::instance();
        if (app == nullptr) return;
        QMetaObject::invokeMethod(
            app,
            [self, image = std::move(image)] {
              if (self) self->complete(image);
            },
            Qt::QueuedConnection);
      });
}

void BXKWebImageDownloader::complete(const QImage& image) {
  const Completed completed = std::exchange(current_, nullptr);
  busy_ = false;
  if (completed) completed(image);
  startNext();
}

QNetworkRequest BXKWebImageDownloader::requestFor(const QUrl& url) {
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setTransferTimeout(static_cast<int>(transferTimeout_.count()));
  const bool https = url.scheme() == QLatin1String("https");
  if (https) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    if (!caCertificates().isEmpty()) tls.setCaCertificates(caCertificates());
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

const QList<QSslCertificate>& BXKWebImageDownloader::caCertificates() {
  const QString caFile = QString::fromStdString(BXCCurrentServiceSettings().ca_file);
  if (caFile != caFile_) {
    caFile_ = caFile;
    caCertificates_.clear();
    const QList<QSslCertificate> extra = QSslCertificate::fromPath(caFile, QSsl::Pem);
    // The system's authorities stay trusted besides the extra ones.
    if (!extra.isEmpty()) caCertificates_ = QSslConfiguration::systemCaCertificates() + extra;
  }
  return caCertificates_;
}
