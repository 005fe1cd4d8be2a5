/*
 * Runs the capture on one screen: it takes the snapshot, shows it dimmed on a panel and turns the
 * panel's mouse events into a selection, shapes and a final picture. setWindow must come before
 * startCaptureWithScreen, which uses the window and view unchecked. The capture state lives in the
 * shared manager and decides what each event does: hovering highlights windows, a press and drag
 * draw a region, and a release makes it selected and adjustable until a shape tool starts
 * annotating. Selection and shape points are global; toPanel converts rectangles for the view.
 */
#include "app/capture/SnipWindowController.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "app/capture/DrawPathInfo.h"
#include "app/capture/DrawPathView.h"
#include "app/capture/SnipManager.h"
#include "app/capture/SnipUtil.h"
#include "app/capture/SnipView.h"
#include "app/capture/SnipWindow.h"
#include "app/capture/ToolContainer.h"
#include "app/kit/AppLog.h"

namespace {

// 0.33 of full black.
constexpr int kDimAlpha = 84;
constexpr int kJpegQuality = 100;
// Carries the posting controller in a notification, so that it can ignore its own.
const QString kContextKey = QStringLiteral("context");

SnipManager* manager() { return SnipManager::sharedManager(); }

// Compares truncated values, so a change from 10.2 to 10.9 counts as no change and causes no
// redraw.
bool sameWholeRect(const QRectF& a, const QRectF& b) {
  const auto whole = [](double value) { return static_cast<long long>(value); };
  return whole(a.x()) == whole(b.x()) && whole(a.y()) == whole(b.y()) &&
         whole(a.width()) == whole(b.width()) && whole(a.height()) == whole(b.height());
}

// Encodes and decodes the picture as JPEG, which drops any transparency. A null input or a failed
// encoding gives a null image.
QImage jpegRoundTrip(const QImage& image) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  if (image.isNull() || !image.save(&buffer, "JPG", kJpegQuality)) return {};
  return QImage::fromData(data, "JPG");
}

}  // namespace

SnipWindowController::SnipWindowController() = default;

SnipWindowController::~SnipWindowController() = default;

void SnipWindowController::setWindow(std::unique_ptr<SnipWindow> window) {
  window_ = std::move(window);
  // The window becomes the view's parent and deletes it, hence the release below.
  auto view = std::make_unique<SnipView>(window_.get());
  view->setGeometry(0, 0, window_->width(), window_->height());
  snipView_ = view.release();
}

QPointF SnipWindowController::mouseLocation() const { return manager()->mouseLocation(); }

// On a screen whose left edge is at 1920, a global x of 2000 becomes 80.
QRectF SnipWindowController::toPanel(const QRectF& rect) const {
  return rect.translated(-panelFrame_.topLeft());
}

bool SnipWindowController::doSnapshot(const QRect& screen) {
  const QImage snapshot = manager()->screenSource().grab(screen);
  if (snapshot.isNull()) return false;
  originImage_ = snapshot.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // The picture keeps the screen's pixels; the panel shows it at point size.
  originImage_.setDevicePixelRatio(screen.width() > 0 ? double(snapshot.width()) / screen.width()
                                                      : 1.0);
  // The copy keeps the device pixel ratio, so the painter below works in points and fills the
  // point size, not the pixel size. White 255 comes out as 171, while originImage_ stays at full
  // brightness for the selection and the result.
  darkImage_ = originImage_.copy();
  QPainter dimmer(&darkImage_);
  dimmer.setCompositionMode(QPainter::CompositionMode_SourceAtop);
  dimmer.fillRect(QRectF(QPointF(0, 0), darkImage_.deviceIndependentSize()),
                  QColor(0, 0, 0, kDimAlpha));
  qCInfo(appLog, "capture: snapshot (%d, %d, %d, %d)", screen.x(), screen.y(), screen.width(),
         screen.height());
  return true;
}

bool SnipWindowController::startCaptureWithScreen(const QRect& screen) {
  // Grabbed before the panel is shown, so the panel is not in its own picture. On failure nothing
  // has been shown or subscribed yet.
  if (!doSnapshot(screen)) return false;
  window_->setBackgroundImage(darkImage_);
  window_->setGeometry(screen);
  // captureAppScreen at the end relies on this frame, both for the default selection and for
  // finding out whether the pointer is here.
  panelFrame_ = QRectF(screen);
  snipView_->setGeometry(0, 0, screen.width(), screen.height());
  window_->setMouseDelegate(this, this);
  snipView_->setupTrackingArea(screen);
  mouseChangeToken_ = ScreenNotificationCenter::defaultCenter().addObserver(
      kNotifyMouseLocationChange,
      [this](const Notification& notification) { onNotifyMouseChange(notification); });
  showWindow();
  captureAppScreen();
  return true;
}

void SnipWindowController::showWindow() { window_->showAndMakeKey(); }

void SnipWindowController::captureAppScreen() {
  const QPointF mouse = mouseLocation();
  // The whole screen is the fallback when no window matches.
  selection_.setRect(panelFrame_);
  const double screenArea = panelFrame_.width() * panelFrame_.height();
  // The first match wins, so the list's order decides between overlapping windows. Negative layers
  // are skipped; a layer above 0 counts only if its area is smaller than the screen's.
  for (const ScreenSource::WindowInfo& info : manager()->arrayRect()) {
    const QRectF frame = SnipUtil::cgWindowRectToScreenRect(QRectF(info.bounds));
    if (info.layer < 0 || !SnipUtil::isPointInRect(mouse, frame)) continue;
    // A window above the normal ones that covers the whole screen is no target.
    if (info.layer == 0 || screenArea > frame.width() * frame.height()) {
      selection_.setRect(frame);
      break;
    }
  }
  if (SnipUtil::isPointInRect(mouse, panelFrame_)) {
    redrawView(originImage_);
    return;
  }
  // The pointer is on another screen: this panel drops its highlight, and the notification lets
  // the panel under the pointer take over the keyboard and the highlight.
  redrawView({});
  ScreenNotificationCenter::defaultCenter().post(
      kNotifyMouseLocationChange, {},
      {{kContextKey, QVariant::fromValue(static_cast<QObject*>(this))}});
}

void SnipWindowController::redrawView(const QImage& image) {
  // Clips at once, so callers see the clipped selection even though the view changes later.
  selection_.clipTo(panelFrame_);
  // A view that shows nothing yet must take even an unchanged selection.
  const bool shown = !snipView_->image().isNull();
  if (!image.isNull() && shown && sameWholeRect(lastRect_, selection_.rect())) return;
  if (!shown && image.isNull()) return;
  // Runs from the event loop and reads selection_ only then, so several queued redraws all show
  // the newest region. lastRect_ changes here too, as it stands for what the view was last given.
  // Qt drops the call if this controller is destroyed first.
  QTimer::singleShot(0, this, [this, image] {
    snipView_->setImage(image);
    snipView_->setDrawingRect(toPanel(selection_.rect()));
    snipView_->update();
    lastRect_ = selection_.rect();
  });
}

void SnipWindowController::onNotifyMouseChange(const Notification& notification) {
  if (notification.userInfo.value(kContextKey).value<QObject*>() == this) return;
  // Only the panel with the pointer on its screen goes on, so captureAppScreen normally finds the
  // pointer inside and does not post again.
  if (manager()->captureState() != SnipManager::kStateHovering || !window_->isVisible() ||
      !SnipUtil::isPointInRect(mouseLocation(), panelFrame_)) {
    return;
  }
  QTimer::singleShot(0, this, [this] {
    // The capture may have ended meanwhile.
    if (!manager()->isCurrent(this)) return;
    showWindow();
    captureAppScreen();
  });
}

void SnipWindowController::mouseMoved(QMouseEvent& /*event*/) {
  if (manager()->captureState() == SnipManager::kStateHovering) captureAppScreen();
}

void SnipWindowController::mouseDown(QMouseEvent& event) {
  const int64_t state = manager()->captureState();
  qCInfo(appLog, "capture: press in state %lld", static_cast<long long>(state));
  // The first click of a double click takes the state from hovering through pressed to selected,
  // so the second arrives here and confirms the highlighted window.
  if (event.type() == QEvent::MouseButtonDblClick && state != SnipManager::kStateHovering) {
    onOK();
    return;
  }
  const QPointF mouse = mouseLocation();
  if (state == SnipManager::kStateHovering) {
    manager()->setCaptureState(SnipManager::kStatePressed);
    // Only sets the anchor; selection_ keeps the highlighted window, so a click without a drag
    // selects that window.
    selection_.startAt(mouse);
    // Creates the tool bar that setupToolClick uses unchecked, so it has to come first.
    snipView_->setupTool();
    setupToolClick();
  } else if (state == SnipManager::kStateSelected) {
    selection_.beginAdjust(mouse);
  } else if (state == SnipManager::kStateAnnotating) {
    // Returns early so that the tool bar stays visible while shapes are drawn.
    startShape();
    return;
  }
  snipView_->hideToolkit();
}

void SnipWindowController::mouseDragged(QMouseEvent& /*event*/) {
  const int64_t state = manager()->captureState();
  const QPointF mouse = mouseLocation();
  if (state == SnipManager::kStatePressed || state == SnipManager::kStateDrawing) {
    manager()->setCaptureState(SnipManager::kStateDrawing);
    selection_.stretchTo(mouse, panelFrame_);
    redrawView(originImage_);
  } else if (state == SnipManager::kStateAnnotating) {
    // Annotating leaves the selection itself unchanged; only the shape follows the pointer.
    dragShape();
  } else if (state == SnipManager::kStateSelected && selection_.adjustTo(mouse, panelFrame_)) {
    qCInfo(appLog, "capture: drag with handle %d", selection_.dragDirection());
    snipView_->showTip();
    redrawView(originImage_);
  }
}

void SnipWindowController::mouseUp(QMouseEvent& /*event*/) {
  const int64_t state = manager()->captureState();
  if (state == SnipManager::kStateAnnotating) {
    finishShape();
    return;
  }
  if (state == SnipManager::kStatePressed || state == SnipManager::kStateDrawing) {
    manager()->setCaptureState(SnipManager::kStateSelected);
  }
  // A redraw queued by the last drag may still be pending; paintEvent then places the bar again.
  snipView_->showToolkit();
  snipView_->hideTip();
  // The handles are painted only in the selected state, so a repaint is needed even if the region
  // did not change.
  snipView_->update();
}

void SnipWindowController::setupToolClick() {
  // The bar keeps this callback; the weak pointer turns null with the controller, and a click then
  // does nothing.
  const QPointer<SnipWindowController> weakSelf(this);
  snipView_->toolContainer()->setToolClick([weakSelf](int tag) {
    if (weakSelf) weakSelf->onToolClick(tag);
  });
}

void SnipWindowController::onToolClick(int tag) {
  switch (tag) {
    case ToolContainer::kCancelTag:
      manager()->endCapture();
      return;
    case ToolContainer::kOKTag:
      onOK();
      return;
    case ToolContainer::kRectTag:
    case ToolContainer::kEllipseTag:
    case ToolContainer::kArrowTag:
      // The draw type is the tag's offset from kRectTag, so a rectangle is 0 and the order of the
      // tags sets the others.
      manager()->setDrawType(tag - ToolContainer::kRectTag);
      manager()->setCaptureState(SnipManager::kStateAnnotating);
      snipView_->setupDrawPath();
      // Repaints without the handles, now that the state is no longer selected.
      snipView_->update();
      return;
    default:
      return;
  }
}

void SnipWindowController::startShape() {
  const QPointF mouse = mouseLocation();
  // A press outside the selection leaves rectDrawing_ false, so the drags and the release that
  // follow are ignored.
  if (!SnipUtil::isPointInRect(mouse, selection_.rect())) return;
  rectBeginPoint_ = mouse;
  rectDrawing_ = true;
}

void SnipWindowController::dragShape() {
  if (!rectDrawing_ || !snipView_->pathView()) return;
  rectEndPoint_ = mouseLocation();
  snipView_->pathView()->setCurrentInfo({rectBeginPoint_, rectEndPoint_, manager()->drawType()});
}

void SnipWindowController::finishShape() {
  if (!rectDrawing_ || !snipView_->pathView()) return;
  rectDrawing_ = false;
  rectEndPoint_ = mouseLocation();
  // A click without movement is handed over too, with equal begin and end points.
  snipView_->pathView()->addShape({rectBeginPoint_, rectEndPoint_, manager()->drawType()});
  snipView_->pathView()->update();
  snipView_->update(toPanel(selection_.rect()).toAlignedRect());
}

void SnipWindowController::onOK() {
  const QRectF selected = toPanel(selection_.rect().intersected(panelFrame_));
  // The shapes are drawn into the full snapshot before the crop. The block ends the painter before
  // originImage_ is copied.
  if (snipView_->pathView()) {
    QPainter painter(&originImage_);
    snipView_->pathView()->drawFinishCommentInRect(painter, selected);
  }
  const double scale = originImage_.devicePixelRatio();
  const QRect pixels = QRectF(selected.x() * scale, selected.y() * scale, selected.width() * scale,
                              selected.height() * scale)
                           .toRect();
  const QImage picture = jpegRoundTrip(originImage_.copy(pixels));
  // If encoding fails, the clipboard keeps its content and the capture still ends, with a null
  // picture.
  if (!picture.isNull()) {
    QClipboard* const clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setImage(picture);
  }
  qCInfo(appLog, "capture: OK, %dx%d", picture.width(), picture.height());
  // Ends every panel, this one too.
  manager()->endCapture(picture);
}
