#ifndef BRIXO_APP_CAPTURE_SNIP_WINDOW_CONTROLLER_H_
#define BRIXO_APP_CAPTURE_SNIP_WINDOW_CONTROLLER_H_

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <memory>

#include "app/capture/MouseEventProtocol.h"
#include "app/capture/SnipSelection.h"
#include "app/capture/SnipView.h"
#include "app/kit/ScreenNotificationCenter.h"

class SnipWindow;

// One screen's share of a capture: its snapshot, its panel and what the
// mouse does there, from the hover highlight to the composed picture.
class SnipWindowController : public QObject, public MouseEventProtocol {
  Q_OBJECT

 public:
  SnipWindowController();
  ~SnipWindowController() override;

  SnipWindow* window() const { return window_.get(); }
  void setWindow(std::unique_ptr<SnipWindow> window);
  SnipView* snipView() const { return snipView_; }

  // Snapshot, panel over the screen, first highlight. False when the screen
  // gives no picture.
  bool startCaptureWithScreen(const QRect& screen);
  bool doSnapshot(const QRect& screen);

  const QImage& originImage() const { return originImage_; }
  const QImage& darkImage() const { return darkImage_; }
  // The selection in global coordinates.
  QRectF captureWindowRect() const { return selection_.rect(); }

  // Highlights the window under the pointer, or the whole screen.
  void captureAppScreen();
  // Hands the selection to the view a turn later; a null image clears it.
  void redrawView(const QImage& image);
  void showWindow();

  void mouseDown(QMouseEvent& event) override;
  void mouseUp(QMouseEvent& event) override;
  void mouseDragged(QMouseEvent& event) override;
  void mouseMoved(QMouseEvent& event) override;

  void setupToolClick();
  // Draws the shapes into the snapshot and ends the capture with the
  // selected part of it, also put on the clipboard.
  void onOK();

 private:
  void onNotifyMouseChange(const Notification& notification);
  void onToolClick(int tag);
  void startShape();
  void dragShape();
  void finishShape();
  QPointF mouseLocation() const;
  QRectF toPanel(const QRectF& rect) const;

  std::unique_ptr<SnipWindow> window_;
  QPointer<SnipView> snipView_;
  QImage originImage_;
  QImage darkImage_;
  QRectF panelFrame_;
  SnipSelection selection_;
  QRectF lastRect_;
  QPointF rectBeginPoint_;
  QPointF rectEndPoint_;
  bool rectDrawing_ = false;
  ScreenNotificationCenter::Token mouseChangeToken_;
};

#endif  // BRIXO_APP_CAPTURE_SNIP_WINDOW_CONTROLLER_H_
