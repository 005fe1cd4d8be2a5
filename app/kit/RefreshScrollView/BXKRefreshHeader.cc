/*
 * Builds the shared refresh widget around header logic; everything else it does comes from the
 * base class.
 */
#include "app/kit/RefreshScrollView/BXKRefreshHeader.h"

#include <memory>
#include <utility>

#include "app/kit/RefreshScrollView/BXKRefreshHeaderLogic.h"

BXKRefreshHeader::BXKRefreshHeader(std::function<void()> refreshingClosure)
    : BXKRefreshComponent(std::make_unique<BXKRefreshHeaderLogic>(std::move(refreshingClosure))) {}
