#ifndef BRIXO_APP_KIT_REFRESH_SCROLL_VIEW_BXK_REFRESH_HEADER_H_
#define BRIXO_APP_KIT_REFRESH_SCROLL_VIEW_BXK_REFRESH_HEADER_H_

#include <functional>

#include "app/kit/RefreshScrollView/BXKRefreshComponent.h"

// Loads more when the content is pulled down past its top edge.
class BXKRefreshHeader : public BXKRefreshComponent {
  Q_OBJECT

 public:
  explicit BXKRefreshHeader(std::function<void()> refreshingClosure);
};

#endif  // BRIXO_APP_KIT_REFRESH_SCROLL_VIEW_BXK_REFRESH_HEADER_H_
