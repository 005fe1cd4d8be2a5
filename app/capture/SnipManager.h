#ifndef BRIXO_APP_CAPTURE_SNIP_MANAGER_H_
#define BRIXO_APP_CAPTURE_SNIP_MANAGER_H_

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/capture/ScreenSource.h"

class DesktopChangeFilter;
class QScreen;
class SnipWindowController;

// Posted with no object when a capture ends; the picture, if any, is under
// "image" in the user info.
inline const QString kNotifyCaptureEnd = QStringLiteral("kNotifyCaptureEnd");
// Between the panels of one capture; the posting controller is under "context".
inline const QString kNotifyMouseLocationChange = QStringLiteral("kNotifyMouseLocationChange");

// The process-wide screen capture: one panel per screen from start to end.
// Main thread only.
class SnipManager : public QObject {
  Q_OBJECT

 public:
  static constexpr int64_t kStateHovering = 1;
  static constexpr int64_t kStatePressed = 2;
  static constexpr int64_t kStateDrawing = 3;
  static constexpr int64_t kStateSelected = 4;
  static constexpr int64_t kStateAnnotating = 5;

  using MouseLocation = std::function<QPointF()>;

  static SnipManager* sharedManager();

  // Ignored while a capture runs. The panels show once the screens' pictures
  // are taken, which may be a while later.
  void startCapture();
  // Ends a running capture and announces it, with `picture` unless it is null.
  void endCapture(const QImage& picture = {});
  void clearController();
  // The screens or the desktop changed: a running capture ends with no picture.
  void screenChanged();

  bool isWorking() const { return isWorking_; }
  int64_t captureState() const { return captureState_; }
  void setCaptureState(int64_t state) { captureState_ = state; }
  int32_t drawType() const { return drawType_; }
  void setDrawType(int32_t drawType) { drawType_ = drawType; }
  // The windows on screen when the capture started, front to back.
  const std::vector<ScreenSource::WindowInfo>& arrayRect() const { return arrayRect_; }
  const std::vector<std::unique_ptr<SnipWindowController>>& windowControllerArray() const {
    return windowControllerArray_;
  }
  // Whether `controller` belongs to the running capture.
  bool isCurrent(const SnipWindowController* controller) const;

  ScreenSource& screenSource() const { return *screenSource_; }
  // Null: the platform's own.
  void setScreenSource(std::unique_ptr<ScreenSource> source);
  // The pointer in global coordinates (QCursor::pos() unless replaced).
  QPointF mouseLocation() const { return mouseLocation_(); }
  void setMouseLocation(MouseLocation mouseLocation);

 private:
  SnipManager();
  ~SnipManager() override;

  void watchScreen(QScreen* screen);
  void showPanels();

  std::vector<std::unique_ptr<SnipWindowController>> windowControllerArray_;
  std::vector<ScreenSource::WindowInfo> arrayRect_;
  int64_t captureState_ = 0;
  int32_t drawType_ = 0;
  bool isWorking_ = false;
  // Tells a snapshot taken for an ended capture from the current one's.
  uint64_t captureGeneration_ = 0;
  std::unique_ptr<ScreenSource> screenSource_;
  MouseLocation mouseLocation_;
  std::unique_ptr<DesktopChangeFilter> desktopChangeFilter_;
};

#endif  // BRIXO_APP_CAPTURE_SNIP_MANAGER_H_
