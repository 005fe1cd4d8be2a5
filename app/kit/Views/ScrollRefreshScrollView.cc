#include "app/kit/Views/ScrollRefreshScrollView.h"

#include <QLabel>
#include <QScrollBar>
#include <QWheelEvent>
#include <memory>

#include "app/kit/RefreshScrollView/OverscrollTracker.h"
#include "app/kit/Views/BXKSpinner.h"

ScrollRefreshScrollView::ScrollRefreshScrollView(QWidget* parent)
    : QScrollArea(parent),
      loadingMoreText_(qtTrId("S_REFRESH_LOAD_MORE")),
      releaseToLoadingText_(qtTrId("S_REFRESH_RELEASE_LOAD")),
      loadingText_(qtTrId("S_REFRESH_LOADING")),
      tracker_(std::make_unique<OverscrollTracker>(this).release()) {
  connect(tracker_, &OverscrollTracker::gestureEnded, this, &ScrollRefreshScrollView::gestureEnded);
}

ScrollRefreshScrollView::~ScrollRefreshScrollView() = default;

double ScrollRefreshScrollView::contentOffset() const {
  return verticalScrollBar()->value() + tracker_->overscroll();
}

// Built once, at the first show in a window; later shows keep it.
void ScrollRefreshScrollView::showEvent(QShowEvent* event) {
  QScrollArea::showEvent(event);
  if (!headerView_) buildHeader();
}

void ScrollRefreshScrollView::buildHeader() {
  auto header = std::make_unique<QWidget>(viewport());
  auto label = std::make_unique<QLabel>(loadingMoreText_, header.get());
  label->setTextFormat(Qt::PlainText);
  refreshSpinner_ = std::make_unique<BXKSpinner>(header.get()).release();
  stateLabel_ = label.release();
  header->setGeometry(0, 0, 0, 0);
  header->show();
  headerView_ = header.release();
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
          &ScrollRefreshScrollView::viewBoundsChanged);
  connect(tracker_, &OverscrollTracker::overscrollChanged, this,
          &ScrollRefreshScrollView::viewBoundsChanged);
}

void ScrollRefreshScrollView::viewBoundsChanged() {
  if (isRefreshing_) return;
  const double y = contentOffset();
  canRefresh_ = kHeaderViewHeight < -y;
  stateLabel_->setText(canRefresh_ ? releaseToLoadingText_ : loadingMoreText_);
  if (y < 0 && viewport()->width() != contentViewWidth_) layOutHeader();
  // The header hangs right above the content's top edge.
  headerView_->move(headerView_->x(), -kHeaderViewHeight - static_cast<int>(y));
}

void ScrollRefreshScrollView::layOutHeader() {
  contentViewWidth_ = viewport()->width();
  const int H = kHeaderViewHeight;
  headerView_->setGeometry(0, -H, width(), H);
  headerView_->raise();
  const int labelX = (width() - 100) / 2;
  stateLabel_->setGeometry(labelX, 0, 100, H);
  refreshSpinner_->setGeometry(labelX - H, 0, H, H);
}

void ScrollRefreshScrollView::wheelEvent(QWheelEvent* event) {
  QScrollBar& bar = *verticalScrollBar();
  const bool intoOverscroll = tracker_->wheel(*event, bar.value(), bar.minimum(), bar.maximum());
  if (intoOverscroll)
    event->accept();
  else
    QScrollArea::wheelEvent(event);
  const bool notched = event->pixelDelta().isNull();
  if (notched && contentOffset() == 0 && !isRefreshing_) startRefreshing();
}

void ScrollRefreshScrollView::gestureEnded() {
  if (canRefresh_ && !isRefreshing_) startRefreshing();
}

void ScrollRefreshScrollView::startRefreshing() {
  isRefreshing_ = true;
  if (stateLabel_) stateLabel_->setText(loadingText_);
  if (refreshSpinner_) refreshSpinner_->startAnimation();
  setViewportMargins(0, kHeaderViewHeight, 0, 0);
  if (scrollRefreshBegan_) scrollRefreshBegan_();
}

void ScrollRefreshScrollView::scrollRefreshEnded() {
  isRefreshing_ = false;
  if (!headerView_) return;
  stateLabel_->setText(loadingMoreText_);
  refreshSpinner_->stopAnimation();
  setViewportMargins(0, 0, 0, 0);
}
