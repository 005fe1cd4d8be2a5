/*
 * Paints the selected part of the snapshot with its border and handles, and places the tool bar,
 * size tip and annotation layer as child widgets. The selection arrives in view coordinates, while
 * screenFrame_ and the pointer are global. setupTrackingArea therefore has to run before
 * setupDrawPath and showTip, which use that frame. The tool bar and tip calls do nothing until
 * setupTool has created the widgets.
 */
#include "app/capture/SnipView.h"

#include <QPainter>
#include <QPen>
#include <algorithm>

#include "app/capture/DrawPathView.h"
#include "app/capture/SimpleLabelView.h"
#include "app/capture/SnipManager.h"
#include "app/capture/SnipSelection.h"
#include "app/capture/ToolContainer.h"

namespace {

constexpr double kBorderWidth = 2;
const QColor kBorderColor(0x11, 0x91, 0xFE);
constexpr double kHandleSize = 10;
constexpr int kBarGap = 2;
constexpr int kTipWidth = 100;
constexpr int kTipHeight = 25;
// The tip moves below the pointer this far from the top edge.
constexpr int kTipFlipHeight = 26;

}  // namespace

SnipView::SnipView(QWidget* parent) : QWidget(parent) {}

DrawPathView* SnipView::pathView() const { return pathView_; }

ToolContainer* SnipView::toolContainer() const { return toolContainer_; }

SimpleLabelView* SnipView::tipView() const { return tipView_; }

void SnipView::setupTrackingArea(const QRect& screenFrame) {
  screenFrame_ = screenFrame;
  setMouseTracking(true);
}

void SnipView::setupTool() {
  // The view becomes the Qt parent and owner of both widgets. Nothing here checks for an earlier
  // pair, so call this once per view.
  auto toolContainer = std::make_unique<ToolContainer>(this);
  toolContainer->hide();
  toolContainer_ = toolContainer.release();
  auto tipView = std::make_unique<SimpleLabelView>(this);
  tipView->hide();
  tipView_ = tipView.release();
}

void SnipView::setupDrawPath() {
  if (pathView_) return;
  auto pathView = std::make_unique<DrawPathView>(QPointF(screenFrame_.topLeft()), this);
  // The layer takes its geometry from the selection at this moment; a later call returns early and
  // leaves it as it is.
  pathView->setGeometry(visibleSelection().toRect());
  pathView->show();
  pathView_ = pathView.release();
}

QRectF SnipView::visibleSelection() const { return drawingRect_.intersected(QRectF(rect())); }

void SnipView::showToolkit() {
  if (!toolContainer_) return;
  const QRectF r = visibleSelection();
  const double right = r.x() + r.width();
  // The bar ends at the selection's right edge, or starts at 0 if it would stick out on the left.
  // A selection reaching the bottom of the view has the bar laid over it.
  const int x = right < ToolContainer::kWidth ? 0 : static_cast<int>(right) - ToolContainer::kWidth;
  const int y =
      std::min(height() - ToolContainer::kHeight, static_cast<int>(r.y() + r.height()) + kBarGap);
  const QRect frame(x, y, ToolContainer::kWidth, ToolContainer::kHeight);
  // paintEvent comes through here on every paint with a visible bar, so an unchanged geometry is
  // not set again.
  if (toolContainer_->geometry() != frame) toolContainer_->setGeometry(frame);
  toolContainer_->show();
  toolContainer_->raise();
}

void SnipView::hideToolkit() {
  if (toolContainer_) toolContainer_->hide();
}

void SnipView::showTip() {
  if (!tipView_) return;
  QPointF pointer = SnipManager::sharedManager()->mouseLocation();
  const QRectF frame(screenFrame_);
  if (pointer.x() > frame.x() + frame.width() - kTipWidth) pointer.rx() -= kTipWidth;
  // The tip's bottom edge sits at this y. With the screen's top at 0, a pointer at y 10 becomes 36
  // and the tip spans 11 to 36, just below the pointer.
  if (pointer.y() < frame.y() + kTipFlipHeight) pointer.ry() += kTipFlipHeight;
  const double left = std::max(frame.x(), pointer.x());
  const double bottom = std::min(frame.y() + frame.height(), pointer.y());
  const QRectF tip(left, bottom - kTipHeight, kTipWidth, kTipHeight);
  tipView_->setGeometry(tip.translated(-frame.topLeft()).toRect());
  const QRectF shown = visibleSelection();
  tipView_->setText(QStringLiteral("%1X%2")
                        .arg(static_cast<int>(shown.width()))
                        .arg(static_cast<int>(shown.height())));
  tipView_->show();
  tipView_->raise();
}

void SnipView::hideTip() {
  if (tipView_) tipView_->hide();
}

QRectF SnipView::pointRect(int code, const QRectF& rect) {
  const QPointF centre = SnipSelection::handlePoint(code, rect).value_or(QPointF(0, 0));
  return QRectF(centre.x() - kHandleSize / 2, centre.y() - kHandleSize / 2, kHandleSize,
                kHandleSize);
}

void SnipView::paintEvent(QPaintEvent* /*event*/) {
  if (image_.isNull()) return;
  QPainter painter(this);
  const QRectF r = visibleSelection();
  const double scale = image_.devicePixelRatio();
  // The source rectangle is in image pixels: at scale 2, a selection at (10, 20) of 100 x 50 reads
  // 200 x 100 pixels from (20, 40).
  const QRectF source(r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale);
  painter.drawImage(r, image_, source);
  painter.setPen(QPen(kBorderColor, kBorderWidth));
  // Drawn before the white brush is set, which would otherwise fill the selection.
  painter.drawRect(r);
  if (SnipManager::sharedManager()->captureState() == SnipManager::kStateSelected) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    for (int code = 0; code < SnipSelection::kHandleCount; ++code)
      painter.drawEllipse(pointRect(code, r));
  }
  // Moves a visible bar along with the selection just painted.
  if (toolContainer_ && toolContainer_->isVisible()) showToolkit();
}
