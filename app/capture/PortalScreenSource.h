#ifndef BRIXO_APP_CAPTURE_PORTAL_SCREEN_SOURCE_H_
#define BRIXO_APP_CAPTURE_PORTAL_SCREEN_SOURCE_H_

#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <memory>

#include "app/capture/QtScreenSource.h"

class ScreenshotPortal;

// The desktop of a Wayland session: a client reads neither the screens nor
// the other clients' windows, so the desktop portal takes one picture of
// the whole desktop, cut here per screen, and there is no window list.
class PortalScreenSource : public QObject, public QtScreenSource {
  Q_OBJECT

 public:
  PortalScreenSource();
  ~PortalScreenSource() override;

  void snapshot(Ready ready) override;
  QImage grab(const QRect& frame) const override;
  std::vector<WindowInfo> windows() const override;

 private:
  void read(const QUrl& uri, const Ready& ready);
  void takeDesktop(const QImage& desktop, const QString& error, const Ready& ready);

  std::unique_ptr<ScreenshotPortal> portal_;
  // Tells the current request's picture from an abandoned one's.
  uint64_t request_ = 0;
  QImage desktop_;
};

#endif  // BRIXO_APP_CAPTURE_PORTAL_SCREEN_SOURCE_H_
