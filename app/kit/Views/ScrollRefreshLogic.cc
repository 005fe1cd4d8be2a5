#include "app/kit/Views/ScrollRefreshLogic.h"

ScrollRefreshLogic::ScrollRefreshLogic()
    : loadingMoreText_(qtTrId("S_REFRESH_LOAD_MORE")),
      releaseToLoadingText_(qtTrId("S_REFRESH_RELEASE_LOAD")),
      loadingText_(qtTrId("S_REFRESH_LOADING")) {}

QMargins ScrollRefreshLogic::contentInsets() const {
  return isRefreshing_ ? QMargins(0, kHeaderViewHeight, 0, 0) : QMargins();
}

void ScrollRefreshLogic::boundsChanged(double offset, int contentWidth, int viewWidth) {
  if (isRefreshing_) return;
  // Exactly the threshold does not arm.
  canRefresh_ = kHeaderViewHeight < -offset;
  text_ = canRefresh_ ? &releaseToLoadingText_ : &loadingMoreText_;
  if (offset < 0 && contentWidth != contentViewWidth_) layOut(contentWidth, viewWidth);
  headerY_ = -kHeaderViewHeight - static_cast<int>(offset);
}

// Laid out again only when the width changed since the last pull.
void ScrollRefreshLogic::layOut(int contentWidth, int viewWidth) {
  contentViewWidth_ = contentWidth;
  const int H = kHeaderViewHeight;
  const int labelX = (viewWidth - kLabelWidth) / 2;
  layout_ = Layout{QRect(0, -H, viewWidth, H), QRect(labelX, 0, kLabelWidth, H),
                   QRect(labelX - H, 0, H, H)};
}

void ScrollRefreshLogic::notchedWheel(double offset) {
  if (offset == 0 && !isRefreshing_) startRefreshing();
}

// The arming outlives the load, so a gesture that ends before the content
// moves again starts the next one.
void ScrollRefreshLogic::gestureEnded() {
  if (canRefresh_ && !isRefreshing_) startRefreshing();
}

void ScrollRefreshLogic::startRefreshing() {
  isRefreshing_ = true;
  text_ = &loadingText_;
  spinning_ = true;
  if (scrollRefreshBegan_) scrollRefreshBegan_();
}

void ScrollRefreshLogic::scrollRefreshEnded() {
  isRefreshing_ = false;
  text_ = &loadingMoreText_;
  spinning_ = false;
}
