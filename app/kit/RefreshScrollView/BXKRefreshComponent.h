#ifndef BRIXO_APP_KIT_REFRESH_SCROLL_VIEW_BXK_REFRESH_COMPONENT_H_
#define BRIXO_APP_KIT_REFRESH_SCROLL_VIEW_BXK_REFRESH_COMPONENT_H_

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class BXKRefreshScrollView;
class BXKSpinner;
class QLabel;

// What a header or footer of a BXKRefreshScrollView shares: the state
// texts, a spinner and a state label, and the load closure.
class BXKRefreshComponent : public QWidget {
  Q_OBJECT

 public:
  enum class BXKRefreshState : int { Default = 0, WillRefreshing = 1, Refreshing = 2 };
  static std::optional<BXKRefreshState> stateFromRawValue(int rawValue);

  // The component's height, the spinner's side and the pull threshold.
  static constexpr int kHeight = 15;

  bool isRefreshing() const { return isRefreshing_; }
  void setIsRefreshing(bool refreshing) { isRefreshing_ = refreshing; }
  BXKRefreshScrollView* scrollView() const;
  void setScrollView(BXKRefreshScrollView* scrollView);
  BXKRefreshState refreshState() const { return refreshState_; }
  // Every assignment, also of the same state, shows that state's text.
  void setRefreshState(BXKRefreshState state);
  // Offered to hosts; no state shows it.
  const QString& noMoreText() const { return noMoreText_; }

  void executeRefreshingClosure();
  virtual void beginRefreshing();
  virtual void endRefreshing();

  // Sits just above the top edge of `host`, which it follows from now on.
  void attachTo(BXKRefreshScrollView& host);
  // The host's content moved; ignored while loading.
  void scrollViewBoundsDidChange();
  virtual void scrollViewContentOffsetDidChange(double offset) = 0;
  // The user ended a scroll gesture.
  void scrollViewScrollWheelEnd();

  const QLabel& stateLabel() const { return *stateLabel_; }
  const BXKSpinner& refreshSpinner() const { return *refreshSpinner_; }

 protected:
  explicit BXKRefreshComponent(std::function<void()> refreshingClosure);

  // Arms the component when the content is pulled past the threshold.
  void setCanRefresh(bool canRefresh);
  // Slides to `y`, keeping x and size.
  void animateToY(int y);

 private:
  void setupViews();

  const QString loadingMoreText_;
  const QString releaseToLoadingText_;
  const QString loadingText_;
  const QString noMoreText_;
  bool isRefreshing_ = false;
  bool canRefresh_ = false;
  std::function<void()> refreshingClosure_;
  QPointer<BXKRefreshScrollView> scrollView_;
  BXKSpinner* refreshSpinner_ = nullptr;
  QLabel* stateLabel_ = nullptr;
  BXKRefreshState refreshState_ = BXKRefreshState::Default;
};

#endif  // BRIXO_APP_KIT_REFRESH_SCROLL_VIEW_BXK_REFRESH_COMPONENT_H_
