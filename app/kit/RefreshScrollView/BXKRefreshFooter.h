#ifndef BRIXO_APP_KIT_REFRESH_SCROLL_VIEW_BXK_REFRESH_FOOTER_H_
#define BRIXO_APP_KIT_REFRESH_SCROLL_VIEW_BXK_REFRESH_FOOTER_H_

#include <functional>

#include "app/kit/RefreshScrollView/BXKRefreshComponent.h"

// Loads more when the content is pulled up past its bottom edge.
class BXKRefreshFooter : public BXKRefreshComponent {
  Q_OBJECT

 public:
  explicit BXKRefreshFooter(std::function<void()> refreshingClosure);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

#endif  // BRIXO_APP_KIT_REFRESH_SCROLL_VIEW_BXK_REFRESH_FOOTER_H_
