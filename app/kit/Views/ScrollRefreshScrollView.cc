#include "app/kit/Views/ScrollRefreshScrollView.h"

#include <QLabel>
#include <QScrollBar>
#include <QWheelEvent>
#include <memory>

#include "app/kit/RefreshScrollView/OverscrollTracker.h"
#include "app/kit/Views/BXKSpinner.h"

ScrollRefreshScrollView::ScrollRefreshScrollView(QWidget* parent)
    : QScrollArea(parent), tracker_(std::make_unique<OverscrollTracker>(this).release()) {
  // The keyboard goes to what it holds, not to the scrolling itself.
  setFocusPolicy(Qt::NoFocus);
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
  auto label = std::make_unique<QLabel>(logic_.text(), header.get());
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
  if (logic_.isRefreshing()) return;
  logic_.boundsChanged(contentOffset(), viewport()->width(), width());
  render();
}

// QScrollArea brings the control Tab moved to into view, and reads the
// content itself as that control when Tab left it: half a screen's jump
// either way. The content (a table) shows its own rows and controls.
bool ScrollRefreshScrollView::focusNextPrevChild(bool next) {
  return QWidget::focusNextPrevChild(next);
}

void ScrollRefreshScrollView::wheelEvent(QWheelEvent* event) {
  QScrollBar& bar = *verticalScrollBar();
  const bool intoOverscroll = tracker_->wheel(*event, bar.value(), bar.minimum(), bar.maximum());
  if (intoOverscroll)
    event->accept();
  else
    QScrollArea::wheelEvent(event);
  if (!event->pixelDelta().isNull()) return;
  const QPointer<ScrollRefreshScrollView> alive(this);
  logic_.notchedWheel(contentOffset());
  if (alive) render();
}

void ScrollRefreshScrollView::gestureEnded() {
  const QPointer<ScrollRefreshScrollView> alive(this);
  logic_.gestureEnded();
  if (alive) render();
}

void ScrollRefreshScrollView::scrollRefreshEnded() {
  logic_.scrollRefreshEnded();
  render();
}

void ScrollRefreshScrollView::render() {
  setViewportMargins(logic_.contentInsets());
  if (!headerView_) return;
  stateLabel_->setText(logic_.text());
  refreshSpinner_->setAnimating(logic_.isSpinning());
  if (const auto& layout = logic_.layout(); layout && layout != shownLayout_) {
    shownLayout_ = layout;
    headerView_->setGeometry(layout->header);
    headerView_->raise();
    stateLabel_->setGeometry(layout->label);
    refreshSpinner_->setGeometry(layout->spinner);
  }
  headerView_->move(headerView_->x(), logic_.headerY());
}
