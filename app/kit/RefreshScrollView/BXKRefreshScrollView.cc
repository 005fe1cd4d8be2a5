/*
 * Joins the scroll bar's value and the pull past an edge into one offset for the header and
 * footer. Changes of either lead to boundsDidChange(), which lets both components follow the
 * content and arm; the end of a gesture leads to scrollWheelEnd(), where an armed one starts its
 * load. Both are child widgets held through QPointer, because a load closure may replace them.
 */
#include "app/kit/RefreshScrollView/BXKRefreshScrollView.h"

#include <QScrollBar>
#include <QWheelEvent>

#include "app/kit/RefreshScrollView/BXKRefreshFooter.h"
#include "app/kit/RefreshScrollView/BXKRefreshHeader.h"
#include "app/kit/RefreshScrollView/OverscrollTracker.h"

BXKRefreshScrollView::BXKRefreshScrollView(QWidget* parent)
    : QScrollArea(parent), tracker_(std::make_unique<OverscrollTracker>(this).release()) {
  // The keyboard goes to what it holds, not to the scrolling itself.
  setFocusPolicy(Qt::NoFocus);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
          &BXKRefreshScrollView::boundsDidChange);
  connect(tracker_, &OverscrollTracker::overscrollChanged, this,
          &BXKRefreshScrollView::boundsDidChange);
  connect(tracker_, &OverscrollTracker::gestureEnded, this, &BXKRefreshScrollView::scrollWheelEnd);
}

BXKRefreshScrollView::~BXKRefreshScrollView() = default;

BXKRefreshHeader* BXKRefreshScrollView::refreshHeader() const { return refreshHeader_.data(); }

BXKRefreshFooter* BXKRefreshScrollView::refreshFooter() const { return refreshFooter_.data(); }

void BXKRefreshScrollView::setRefreshHeader(std::unique_ptr<BXKRefreshHeader> header) {
  // Deleting the old header clears the QPointer. If the new one is null, attach() does nothing and
  // the view is left without a header.
  delete refreshHeader_.data();
  refreshHeader_ = header.release();
  attach(refreshHeader_);
}

void BXKRefreshScrollView::setRefreshFooter(std::unique_ptr<BXKRefreshFooter> footer) {
  delete refreshFooter_.data();
  refreshFooter_ = footer.release();
  attach(refreshFooter_);
}

void BXKRefreshScrollView::attach(BXKRefreshComponent* component) {
  if (!component) return;
  component->setParent(this);
  component->attachTo(*this);
  // setParent() hides a widget, so it has to be shown again.
  component->show();
}

double BXKRefreshScrollView::contentOffset() const {
  // A pull of 20 at the top gives 0 - 20 = -20; the same pull at the bottom of a bar ending at 200
  // gives 220.
  return verticalScrollBar()->value() + tracker_->overscroll();
}

void BXKRefreshScrollView::boundsDidChange() {
  if (refreshHeader_) refreshHeader_->scrollViewBoundsDidChange();
  if (refreshFooter_) refreshFooter_->scrollViewBoundsDidChange();
}

// Precise gestures end through the tracker (phase end or pause); a notched
// wheel also ends one whenever it leaves the content at its top.
void BXKRefreshScrollView::wheelEvent(QWheelEvent* event) {
  QScrollBar& bar = *verticalScrollBar();
  // The tracker goes first and takes the deltas that pull past an edge or undo such a pull; the
  // others scroll as usual.
  if (tracker_->wheel(*event, bar.value(), bar.minimum(), bar.maximum()))
    event->accept();
  else
    QScrollArea::wheelEvent(event);
  const bool notched = event->pixelDelta().isNull();
  // The tracker has already ended the gesture on a ScrollEnd event, so that phase is left out
  // here.
  if (notched && event->phase() != Qt::ScrollEnd && contentOffset() == 0) scrollWheelEnd();
}

void BXKRefreshScrollView::scrollWheelEnd() {
  // The header's closure may replace the footer or destroy this view, so the footer is reached
  // through a local pointer, which turns null if the footer is deleted.
  const QPointer<BXKRefreshFooter> footer = refreshFooter_;
  if (refreshHeader_) refreshHeader_->scrollViewScrollWheelEnd();
  if (footer) footer->scrollViewScrollWheelEnd();
}
