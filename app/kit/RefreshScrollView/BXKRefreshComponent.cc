#include "app/kit/RefreshScrollView/BXKRefreshComponent.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <memory>
#include <utility>

#include "app/kit/Animation.h"
#include "app/kit/RefreshScrollView/BXKRefreshScrollView.h"
#include "app/kit/Views/BXKSpinner.h"

std::optional<BXKRefreshComponent::BXKRefreshState> BXKRefreshComponent::stateFromRawValue(
    int rawValue) {
  if (rawValue < 0 || rawValue > 2) return std::nullopt;
  return static_cast<BXKRefreshState>(rawValue);
}

BXKRefreshComponent::BXKRefreshComponent(std::function<void()> refreshingClosure)
    : loadingMoreText_(qtTrId("S_REFRESH_LOAD_MORE")),
      releaseToLoadingText_(qtTrId("S_REFRESH_RELEASE_LOAD")),
      loadingText_(qtTrId("S_REFRESH_LOADING")),
      noMoreText_(qtTrId("S_REFRESH_NO_MORE")),
      refreshingClosure_(std::move(refreshingClosure)) {
  setGeometry(0, 0, 0, 0);
  setupViews();
}

void BXKRefreshComponent::setupViews() {
  auto label = std::make_unique<QLabel>(loadingMoreText_, this);
  label->setTextFormat(Qt::PlainText);
  label->setGeometry(kHeight, 0, 100, kHeight);
  auto spinner = std::make_unique<BXKSpinner>(this);
  spinner->setGeometry(0, 0, kHeight, kHeight);
  stateLabel_ = label.release();
  refreshSpinner_ = spinner.release();
}

BXKRefreshScrollView* BXKRefreshComponent::scrollView() const { return scrollView_.data(); }

void BXKRefreshComponent::setScrollView(BXKRefreshScrollView* scrollView) {
  scrollView_ = scrollView;
}

void BXKRefreshComponent::setRefreshState(BXKRefreshState state) {
  refreshState_ = state;
  switch (state) {
    case BXKRefreshState::Default:
      stateLabel_->setText(loadingMoreText_);
      break;
    case BXKRefreshState::WillRefreshing:
      stateLabel_->setText(releaseToLoadingText_);
      break;
    case BXKRefreshState::Refreshing:
      stateLabel_->setText(loadingText_);
      break;
  }
}

void BXKRefreshComponent::executeRefreshingClosure() {
  if (refreshingClosure_) refreshingClosure_();
}

void BXKRefreshComponent::beginRefreshing() {
  isRefreshing_ = true;
  setRefreshState(BXKRefreshState::Refreshing);
  refreshSpinner_->startAnimation();
  executeRefreshingClosure();
}

// The state keeps "Loading..." until the content next moves.
void BXKRefreshComponent::endRefreshing() {
  if (!isRefreshing_) return;
  isRefreshing_ = false;
  refreshSpinner_->stopAnimation();
  if (scrollView_) scrollView_->setContentInsets(QMargins());
}

void BXKRefreshComponent::attachTo(BXKRefreshScrollView& host) {
  scrollView_ = &host;
  setGeometry((host.width() - 100) / 2 - kHeight, -kHeight, 100, kHeight);
}

void BXKRefreshComponent::scrollViewBoundsDidChange() {
  if (isRefreshing_ || !scrollView_) return;
  scrollViewContentOffsetDidChange(scrollView_->contentOffset());
}

// `canRefresh_` outlives the load, so an end before the content moves
// again starts the next one.
void BXKRefreshComponent::scrollViewScrollWheelEnd() {
  if (canRefresh_ && !isRefreshing_) beginRefreshing();
}

void BXKRefreshComponent::setCanRefresh(bool canRefresh) {
  canRefresh_ = canRefresh;
  setRefreshState(canRefresh ? BXKRefreshState::WillRefreshing : BXKRefreshState::Default);
}

void BXKRefreshComponent::animateToY(int y) {
  auto slide = std::make_unique<QPropertyAnimation>(this, "pos", this);
  slide->setDuration(Animation::defaultDurationMs());
  slide->setEndValue(QPoint(x(), y));
  slide.release()->start(QAbstractAnimation::DeleteWhenStopped);
}
