#ifndef BRIXO_APP_KIT_REFRESH_SCROLL_VIEW_BXK_REFRESH_COMPONENT_H_
#define BRIXO_APP_KIT_REFRESH_SCROLL_VIEW_BXK_REFRESH_COMPONENT_H_

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "app/kit/RefreshScrollView/BXKRefreshComponentLogic.h"

class BXKRefreshScrollView;
class BXKSpinner;
class QLabel;

// What a header or footer of a BXKRefreshScrollView shares: a spinner and a
// state label showing what its logic decides.
class BXKRefreshComponent : public QWidget {
  Q_OBJECT

 public:
  using BXKRefreshState = BXKRefreshComponentLogic::State;
  static std::optional<BXKRefreshState> stateFromRawValue(int rawValue);

  // The component's height, the spinner's side and the pull threshold.
  static constexpr int kHeight = BXKRefreshComponentLogic::kHeight;

  ~BXKRefreshComponent() override;

  bool isRefreshing() const { return logic_->isRefreshing(); }
  void setIsRefreshing(bool refreshing) { logic_->setIsRefreshing(refreshing); }
  BXKRefreshScrollView* scrollView() const;
  void setScrollView(BXKRefreshScrollView* scrollView);
  BXKRefreshState refreshState() const { return logic_->refreshState(); }
  // Every assignment, also of the same state, shows that state's text.
  void setRefreshState(BXKRefreshState state);
  // Offered to hosts; no state shows it.
  const QString& noMoreText() const { return logic_->noMoreText(); }

  void executeRefreshingClosure();
  void beginRefreshing();
  void endRefreshing();

  // Sits just above the top edge of `host`, which it follows from now on.
  void attachTo(BXKRefreshScrollView& host);
  // The host's content moved; ignored while loading.
  void scrollViewBoundsDidChange();
  void scrollViewContentOffsetDidChange(double offset);
  // The user ended a scroll gesture.
  void scrollViewScrollWheelEnd();

  const QLabel& stateLabel() const { return *stateLabel_; }
  const BXKSpinner& refreshSpinner() const { return *refreshSpinner_; }

 protected:
  explicit BXKRefreshComponent(std::unique_ptr<BXKRefreshComponentLogic> logic);

  BXKRefreshComponentLogic& logic() const { return *logic_; }
  std::optional<BXKRefreshComponentLogic::Host> host() const;
  // Shows what the logic decided.
  void render();

 private:
  void setupViews();

  const std::unique_ptr<BXKRefreshComponentLogic> logic_;
  QPointer<BXKRefreshScrollView> scrollView_;
  BXKSpinner* refreshSpinner_ = nullptr;
  QLabel* stateLabel_ = nullptr;
};

#endif  // BRIXO_APP_KIT_REFRESH_SCROLL_VIEW_BXK_REFRESH_COMPONENT_H_
