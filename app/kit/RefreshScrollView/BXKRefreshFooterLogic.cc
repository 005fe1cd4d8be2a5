/*
 * Works out from the scroll offset and the host's sizes where a footer goes and when it arms.
 */
#include "app/kit/RefreshScrollView/BXKRefreshFooterLogic.h"

#include <utility>

BXKRefreshFooterLogic::BXKRefreshFooterLogic(std::function<void()> refreshingClosure)
    : BXKRefreshComponentLogic(std::move(refreshingClosure)) {}

void BXKRefreshFooterLogic::contentOffsetDidChange(double offset, const std::optional<Host>& host) {
  if (!host || !host->documentHeight) return;
  const int documentHeight = *host->documentHeight;
  // How far the visible bottom lies below the document's bottom.
  const double below = host->viewportHeight + offset - documentHeight;
  // With a viewport of 300 and a document of 500, offset 210 gives 10 below: the footer moves to
  // 290, unarmed. Offset 220 gives 20, so it moves to 280 and arms.
  if (below > 0) moveTo(static_cast<int>(documentHeight - offset), false);
  setCanRefresh(below > kHeight);
}

void BXKRefreshFooterLogic::drawn(const std::optional<Host>& host) {
  if (host) moveTo(restingY(*host), false);
}

int BXKRefreshFooterLogic::refreshingY(const Host& host) const { return host.height - kHeight; }

int BXKRefreshFooterLogic::restingY(const Host& host) const { return host.height + kHeight; }
