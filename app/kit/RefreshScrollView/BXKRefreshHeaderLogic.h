#ifndef BRIXO_APP_KIT_REFRESH_SCROLL_VIEW_BXK_REFRESH_HEADER_LOGIC_H_
#define BRIXO_APP_KIT_REFRESH_SCROLL_VIEW_BXK_REFRESH_HEADER_LOGIC_H_

#include <functional>

#include "app/kit/RefreshScrollView/BXKRefreshComponentLogic.h"

// A header hangs right above the document's top edge and arms when the
// content is pulled down past it.
class BXKRefreshHeaderLogic : public BXKRefreshComponentLogic {
 public:
  explicit BXKRefreshHeaderLogic(std::function<void()> refreshingClosure);

  void contentOffsetDidChange(double offset, const std::optional<Host>& host) override;

 protected:
  int refreshingY(const Host& host) const override;
  int restingY(const Host& host) const override;
};

#endif  // BRIXO_APP_KIT_REFRESH_SCROLL_VIEW_BXK_REFRESH_HEADER_LOGIC_H_
