/*
 * Pairs the shared refresh widget with footer logic and, on each paint, lets that logic choose a
 * position which render() then applies.
 */
#include "app/kit/RefreshScrollView/BXKRefreshFooter.h"

#include <QPaintEvent>
#include <memory>
#include <utility>

#include "app/kit/RefreshScrollView/BXKRefreshFooterLogic.h"

BXKRefreshFooter::BXKRefreshFooter(std::function<void()> refreshingClosure)
    : BXKRefreshComponent(std::make_unique<BXKRefreshFooterLogic>(std::move(refreshingClosure))) {}

void BXKRefreshFooter::paintEvent(QPaintEvent* event) {
  BXKRefreshComponent::paintEvent(event);
  // Made with footer logic by the constructor above.
  static_cast<BXKRefreshFooterLogic&>(logic()).drawn(host());
  render();
}
