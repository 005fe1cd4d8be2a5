/*
 * Gets one picture of the whole desktop from the screenshot portal and cuts single screens out of
 * it. A snapshot asks the portal, checks that the answer names a local file, decodes it on a pool
 * thread and returns to the application's thread to check the size and keep the picture. Each
 * snapshot raises a request number that the later steps compare, so an overtaken request ends
 * silently, without calling its callback. Grabbing yields a null image until a snapshot has
 * succeeded.
 */
#include "app/capture/PortalScreenSource.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageReader>
#include <QPointer>
#include <QScreen>
#include <QThreadPool>

#include "app/capture/ScreenshotPortal.h"

namespace {

// Only a picture on this machine is read, whatever the portal names.
bool namesALocalFile(const QUrl& uri) {
  return uri.isLocalFile() && (uri.host().isEmpty() || uri.host() == QLatin1String("localhost"));
}

QRect desktopFrame() {
  QRect frame;
  for (const QScreen* screen : QGuiApplication::screens()) frame |= screen->geometry();
  return frame;
}

// The screen's part of the portal's picture, which spans all screens at
// their pixel density.
QRect pixelsOf(const QScreen& screen, const QRect& desktop) {
  // At scale 2, a 1920x1080 screen at (1920, 0) on a desktop starting at (0, 0) maps to 3840x2160
  // pixels at (3840, 0). Subtracting the desktop's corner keeps offsets from going negative when a
  // screen lies left of or above the origin.
  const QRect frame = screen.geometry();
  const double scale = screen.devicePixelRatio();
  return QRectF((frame.x() - desktop.x()) * scale, (frame.y() - desktop.y()) * scale,
                frame.width() * scale, frame.height() * scale)
      .toRect();
}

}  // namespace

PortalScreenSource::PortalScreenSource() = default;

PortalScreenSource::~PortalScreenSource() = default;

void PortalScreenSource::snapshot(Ready ready) {
  // Dropped at once, so a failed request cannot leave an older picture to be grabbed.
  desktop_ = QImage();
  const uint64_t request = ++request_;
  portal_ = std::make_unique<ScreenshotPortal>();
  portal_->take([this, request, ready = std::move(ready)](const QUrl& uri) {
    if (request != request_) return;
    if (uri.isEmpty()) {
      ready(false);
      return;
    }
    if (!namesALocalFile(uri)) {
      qWarning("capture: the desktop portal's picture is no local file (%s)",
               qPrintable(uri.scheme()));
      ready(false);
      return;
    }
    read(uri, ready);
  });
}

void PortalScreenSource::read(const QUrl& uri, const Ready& ready) {
  // A whole desktop's picture takes a while to decode.
  QThreadPool::globalInstance()->start([self = QPointer<PortalScreenSource>(this),
                                        request = request_, path = uri.toLocalFile(), ready] {
    // The worker uses only its own copies of the path and request number. The source may be
    // destroyed while decoding runs, so the guarded pointer is not examined until the queued call
    // runs on the application's thread.
    QImageReader reader(path, "png");
    const QImage desktop = reader.read();
    const QString error = reader.errorString();
    QCoreApplication* const app = QCoreApplication::instance();
    if (app == nullptr) return;
    QMetaObject::invokeMethod(
        app,
        [self, request, desktop, error, ready] {
          if (self && self->request_ == request) self->takeDesktop(desktop, error, ready);
        },
        Qt::QueuedConnection);
  });
}

void PortalScreenSource::takeDesktop(const QImage& desktop, const QString& error,
                                     const Ready& ready) {
  if (desktop.isNull()) {
    qWarning("capture: the desktop portal's picture cannot be read: %s", qPrintable(error));
    ready(false);
    return;
  }
  const QRect frame = desktopFrame();
  for (const QScreen* screen : QGuiApplication::screens()) {
    // QImage::copy() fills whatever lies outside the image with blank pixels, so one screen that
    // does not fit rejects the whole picture.
    if (!desktop.rect().contains(pixelsOf(*screen, frame))) {
      qWarning("capture: the desktop portal's picture (%dx%d) is smaller than the screens",
               desktop.width(), desktop.height());
      ready(false);
      return;
    }
  }
  desktop_ = desktop;
  ready(true);
}

QImage PortalScreenSource::grab(const QRect& frame) const {
  if (desktop_.isNull()) return {};
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen->geometry() == frame) return desktop_.copy(pixelsOf(*screen, desktopFrame()));
  }
  return {};
}

std::vector<ScreenSource::WindowInfo> PortalScreenSource::windows() const { return {}; }
