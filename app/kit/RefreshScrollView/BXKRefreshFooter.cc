#include "app/kit/RefreshScrollView/BXKRefreshFooter.h"

#include <QPaintEvent>
#include <utility>

#include "app/kit/RefreshScrollView/BXKRefreshScrollView.h"

BXKRefreshFooter::BXKRefreshFooter(std::function<void()> refreshingClosure)
    : BXKRefreshComponent(std::move(refreshingClosure)) {}

void BXKRefreshFooter::beginRefreshing() {
  BXKRefreshComponent::beginRefreshing();
  if (scrollView()) animateToY(scrollView()->height() - kHeight);
}

void BXKRefreshFooter::endRefreshing() {
  BXKRefreshComponent::endRefreshing();
  if (scrollView()) animateToY(scrollView()->height() + kHeight);
}

void BXKRefreshFooter::scrollViewContentOffsetDidChange(double offset) {
  const BXKRefreshScrollView* const host = scrollView();
  if (!host || !host->widget()) return;
  const int documentHeight = host->widget()->height();
  // How far the visible bottom lies below the document's bottom.
  const double below = host->viewport()->height() + offset - documentHeight;
  if (below > 0) move(x(), static_cast<int>(documentHeight - offset));
  setCanRefresh(below > kHeight);
}

void BXKRefreshFooter::paintEvent(QPaintEvent* event) {
  BXKRefreshComponent::paintEvent(event);
  if (const BXKRefreshScrollView* const host = scrollView()) move(x(), host->height() + kHeight);
}
