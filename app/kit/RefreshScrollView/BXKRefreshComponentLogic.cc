/*
 * Keeps the state that headers and footers share: whether a pull has armed them, whether a load is
 * under way, what is displayed, and one move waiting for the widget. Offset changes arm or disarm
 * through the subclass, the end of a gesture starts a load if armed, and endRefreshing() closes
 * it. Subclasses also supply the positions during and after a load.
 */
#include "app/kit/RefreshScrollView/BXKRefreshComponentLogic.h"

#include <utility>

std::optional<BXKRefreshComponentLogic::State> BXKRefreshComponentLogic::stateFromRawValue(
    int rawValue) {
  // The limits follow the enum's values, so 2 gives Refreshing and 3 gives nothing; a state added
  // to the enum needs a higher limit here.
  if (rawValue < 0 || rawValue > 2) return std::nullopt;
  return static_cast<State>(rawValue);
}

BXKRefreshComponentLogic::BXKRefreshComponentLogic(std::function<void()> refreshingClosure)
    : loadingMoreText_(qtTrId("S_REFRESH_LOAD_MORE")),
      releaseToLoadingText_(qtTrId("S_REFRESH_RELEASE_LOAD")),
      loadingText_(qtTrId("S_REFRESH_LOADING")),
      noMoreText_(qtTrId("S_REFRESH_NO_MORE")),
      refreshingClosure_(std::move(refreshingClosure)) {}

const QString& BXKRefreshComponentLogic::text() const {
  switch (refreshState_) {
    case State::WillRefreshing:
      return releaseToLoadingText_;
    case State::Refreshing:
      return loadingText_;
    case State::Default:
      break;
  }
  return loadingMoreText_;
}

void BXKRefreshComponentLogic::attach(int hostWidth) {
  // In a host 300 wide the left edge is 200 / 2 - 15 = 85. The spinner takes the first 15, so the
  // label starts at 100 and is itself centred.
  frame_ = QRect((hostWidth - kWidth) / 2 - kHeight, -kHeight, kWidth, kHeight);
}

void BXKRefreshComponentLogic::executeRefreshingClosure() {
  if (refreshingClosure_) refreshingClosure_();
}

void BXKRefreshComponentLogic::beginRefreshing(const std::optional<Host>& host) {
  isRefreshing_ = true;
  refreshState_ = State::Refreshing;
  spinning_ = true;
  if (host) moveTo(refreshingY(*host), true);
  // Last: the closure may end the load at once.
  executeRefreshingClosure();
}

// The state keeps "Loading..." until the content next moves.
bool BXKRefreshComponentLogic::endRefreshing(const std::optional<Host>& host) {
  const bool wasRefreshing = std::exchange(isRefreshing_, false);
  if (wasRefreshing) spinning_ = false;
  if (host) moveTo(restingY(*host), true);
  return wasRefreshing;
}

void BXKRefreshComponentLogic::boundsDidChange(double offset, const std::optional<Host>& host) {
  // Without this check a scroll during a load would replace the loading text and position.
  // contentOffsetDidChange() called directly has no such check.
  if (isRefreshing_ || !host) return;
  contentOffsetDidChange(offset, host);
}

void BXKRefreshComponentLogic::scrollWheelEnd(const std::optional<Host>& host) {
  if (canRefresh_ && !isRefreshing_) beginRefreshing(host);
}

void BXKRefreshComponentLogic::setCanRefresh(bool canRefresh) {
  canRefresh_ = canRefresh;
  refreshState_ = canRefresh ? State::WillRefreshing : State::Default;
}

void BXKRefreshComponentLogic::moveTo(int y, bool slide) {
  // A newer move replaces one not yet taken, so the widget only sees the last.
  frame_.moveTop(y);
  move_ = Move{y, slide};
}
