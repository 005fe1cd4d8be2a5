#ifndef BRIXO_APP_KIT_REFRESH_SCROLL_VIEW_BXK_REFRESH_FOOTER_LOGIC_H_
#define BRIXO_APP_KIT_REFRESH_SCROLL_VIEW_BXK_REFRESH_FOOTER_LOGIC_H_

#include <functional>

#include "app/kit/RefreshScrollView/BXKRefreshComponentLogic.h"

// A footer arms when the visible bottom lies more than its height below the
// document's end; it sits below the host's bottom edge otherwise.
class BXKRefreshFooterLogic : public BXKRefreshComponentLogic {
 public:
  explicit BXKRefreshFooterLogic(std::function<void()> refreshingClosure);

  // Needs a host with a document; without one nothing changes.
  void contentOffsetDidChange(double offset, const std::optional<Host>& host) override;
  // Each drawing puts the footer back below the host's bottom edge.
  void drawn(const std::optional<Host>& host);

 protected:
  int refreshingY(const Host& host) const override;
  int restingY(const Host& host) const override;
};

#endif  // BRIXO_APP_KIT_REFRESH_SCROLL_VIEW_BXK_REFRESH_FOOTER_LOGIC_H_
