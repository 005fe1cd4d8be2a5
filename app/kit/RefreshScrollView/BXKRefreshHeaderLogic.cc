/*
 * Places and arms a header from the scroll offset alone; the host's sizes play no part.
 */
#include "app/kit/RefreshScrollView/BXKRefreshHeaderLogic.h"

#include <utility>

BXKRefreshHeaderLogic::BXKRefreshHeaderLogic(std::function<void()> refreshingClosure)
    : BXKRefreshComponentLogic(std::move(refreshingClosure)) {}

void BXKRefreshHeaderLogic::contentOffsetDidChange(double offset, const std::optional<Host>&) {
  // At offset 0 the header is hidden at -15; at -20 it has come down to 5 and arms.
  moveTo(static_cast<int>(-kHeight - offset), false);
  // Exactly the threshold does not arm.
  setCanRefresh(kHeight < -offset);
}

int BXKRefreshHeaderLogic::refreshingY(const Host&) const { return 0; }

int BXKRefreshHeaderLogic::restingY(const Host&) const { return -kHeight; }
