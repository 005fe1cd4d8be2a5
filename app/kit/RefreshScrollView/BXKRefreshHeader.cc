#include "app/kit/RefreshScrollView/BXKRefreshHeader.h"

#include <utility>

BXKRefreshHeader::BXKRefreshHeader(std::function<void()> refreshingClosure)
    : BXKRefreshComponent(std::move(refreshingClosure)) {}

void BXKRefreshHeader::beginRefreshing() {
  BXKRefreshComponent::beginRefreshing();
  if (scrollView()) animateToY(0);
}

void BXKRefreshHeader::endRefreshing() {
  BXKRefreshComponent::endRefreshing();
  if (scrollView()) animateToY(-kHeight);
}

// Hangs right above the document's top edge and moves with it.
void BXKRefreshHeader::scrollViewContentOffsetDidChange(double offset) {
  move(x(), static_cast<int>(-kHeight - offset));
  setCanRefresh(kHeight < -offset);
}
