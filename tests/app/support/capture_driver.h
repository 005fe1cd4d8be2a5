#ifndef BRIXO_TESTS_APP_SUPPORT_CAPTURE_DRIVER_H_
#define BRIXO_TESTS_APP_SUPPORT_CAPTURE_DRIVER_H_

#include <QEvent>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QVariantMap>
#include <memory>
#include <vector>

#include "app/capture/ScreenSource.h"
#include "app/capture/SnipManager.h"
#include "app/kit/ScreenNotificationCenter.h"

class SnipView;
class SnipWindow;
class SnipWindowController;

namespace brixo::test {

// Screens with pictures made by the test, and a window list.
class FakeScreenSource : public ScreenSource {
 public:
  struct Screen {
    QRect frame;
    // Null: the screen gives no picture.
    QImage image;
  };

  FakeScreenSource(std::vector<Screen> screens, std::vector<WindowInfo> windows);

  std::vector<QRect> screens() const override;
  QImage grab(const QRect& frame) const override;
  std::vector<WindowInfo> windows() const override;

 private:
  std::vector<Screen> screens_;
  std::vector<WindowInfo> windows_;
};

// The two screens of the capture tests, side by side and of different
// sizes, each showing PositionPicture with its own tint.
inline const QRect kLeftScreen(0, 0, 1280, 800);
inline const QRect kRightScreen(1280, 0, 1024, 768);
std::vector<FakeScreenSource::Screen> TwoScreens();

// A picture whose pixels tell where they are: red x, green y (both modulo
// 256), blue `tint`.
QImage PositionPicture(const QSize& size, int tint);

// Drives the shared capture over fake screens and a pointer the test places:
// each input event first moves the pointer to its point. Records every end
// of a capture. At the end a running capture is ended and Qt's screens and
// cursor come back.
class CaptureDriver {
 public:
  CaptureDriver();
  ~CaptureDriver();
  CaptureDriver(const CaptureDriver&) = delete;
  CaptureDriver& operator=(const CaptureDriver&) = delete;

  void setPointer(const QPointF& global) { pointer_ = global; }
  // The next capture sees `screens` with `windows` on them.
  void install(std::vector<ScreenSource::WindowInfo> windows = {},
               std::vector<FakeScreenSource::Screen> screens = TwoScreens());
  // Starts a capture over `screens` with `windows` on them, the pointer at
  // `pointer`, and lets the panels settle.
  void start(std::vector<ScreenSource::WindowInfo> windows = {},
             const QPointF& pointer = QPointF(640, 400),
             std::vector<FakeScreenSource::Screen> screens = TwoScreens());

  // `panel` -1 sends to the panel under the point, as the window system
  // does (the first panel for a point on no screen).
  void moveTo(const QPointF& global, int panel = -1);
  void press(const QPointF& global, int panel = -1);
  void dragTo(const QPointF& global, int panel = -1);
  void release(const QPointF& global, int panel = -1);
  void doubleClick(const QPointF& global, int panel = -1);
  // Press, drag, release: a fresh selection.
  void select(const QPointF& from, const QPointF& to);
  // Clicks the button `tag` on the tool bar of panel 0.
  void chooseTool(int tag);

  int panelCount() const;
  SnipWindowController& controller(int panel) const;
  SnipWindow& panel(int panel) const;
  SnipView& view(int panel) const;

  // The user info of every "kNotifyCaptureEnd", in order.
  const std::vector<QVariantMap>& captureEnds() const { return captureEnds_; }

 private:
  void send(QEvent::Type type, const QPointF& global, Qt::MouseButtons buttons, int panel);

  QPointF pointer_;
  std::vector<QVariantMap> captureEnds_;
  ScreenNotificationCenter::Token token_;
};

inline SnipManager& snipManager() { return *SnipManager::sharedManager(); }

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_CAPTURE_DRIVER_H_
