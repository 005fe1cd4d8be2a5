#ifndef BRIXO_APP_KIT_REFRESH_SCROLL_VIEW_BXK_REFRESH_COMPONENT_LOGIC_H_
#define BRIXO_APP_KIT_REFRESH_SCROLL_VIEW_BXK_REFRESH_COMPONENT_LOGIC_H_

#include <QRect>
#include <QString>
#include <functional>
#include <optional>

// What a refresh header or footer decides, free of widgets: offsets, gesture
// ends and the host's sizes go in; the state, its text, the spinner, where
// the component goes, whether the host's insets clear and the load closure
// come out.
class BXKRefreshComponentLogic {
 public:
  enum class State : int { Default = 0, WillRefreshing = 1, Refreshing = 2 };
  static std::optional<State> stateFromRawValue(int rawValue);

  // The component's height, the spinner's side and the pull threshold.
  static constexpr int kHeight = 15;
  static constexpr int kWidth = 100;

  // The host as it stands: its height, its visible height, and the height of
  // its document when it has one.
  struct Host {
    int height = 0;
    int viewportHeight = 0;
    std::optional<int> documentHeight;
  };
  // A new position of the component; a slide is animated.
  struct Move {
    int y = 0;
    bool slide = false;
    bool operator==(const Move&) const = default;
  };

  virtual ~BXKRefreshComponentLogic() = default;
  BXKRefreshComponentLogic(const BXKRefreshComponentLogic&) = delete;
  BXKRefreshComponentLogic& operator=(const BXKRefreshComponentLogic&) = delete;

  State refreshState() const { return refreshState_; }
  // Every assignment, also of the same state, shows that state's text.
  void setRefreshState(State state) { refreshState_ = state; }
  const QString& text() const;
  const QString& noMoreText() const { return noMoreText_; }
  bool isRefreshing() const { return isRefreshing_; }
  void setIsRefreshing(bool refreshing) { isRefreshing_ = refreshing; }
  bool isSpinning() const { return spinning_; }
  // Where the component sits, once attached to a host.
  const QRect& frame() const { return frame_; }
  // The move since the last call, if any.
  std::optional<Move> takeMove() { return std::exchange(move_, std::nullopt); }

  // Sits centred just above the top edge of a host this wide.
  void attach(int hostWidth);
  void executeRefreshingClosure();
  // No guard: a second direct call runs the closure again. Without a host
  // the component does not move.
  void beginRefreshing(const std::optional<Host>& host);
  // True when a load was under way: the host's insets go back to zero then.
  bool endRefreshing(const std::optional<Host>& host);
  // The host's content moved; ignored while loading or without a host.
  void boundsDidChange(double offset, const std::optional<Host>& host);
  virtual void contentOffsetDidChange(double offset, const std::optional<Host>& host) = 0;
  // The user ended a scroll gesture. The arming outlives the load, so an end
  // before the content moves again starts the next one.
  void scrollWheelEnd(const std::optional<Host>& host);

 protected:
  explicit BXKRefreshComponentLogic(std::function<void()> refreshingClosure);

  void setCanRefresh(bool canRefresh);
  void moveTo(int y, bool slide);
  // Where the component rests in view while loading, and out of view after.
  virtual int refreshingY(const Host& host) const = 0;
  virtual int restingY(const Host& host) const = 0;

 private:
  const QString loadingMoreText_;
  const QString releaseToLoadingText_;
  const QString loadingText_;
  const QString noMoreText_;
  std::function<void()> refreshingClosure_;
  State refreshState_ = State::Default;
  bool isRefreshing_ = false;
  bool canRefresh_ = false;
  bool spinning_ = false;
  QRect frame_;
  std::optional<Move> move_;
};

#endif  // BRIXO_APP_KIT_REFRESH_SCROLL_VIEW_BXK_REFRESH_COMPONENT_LOGIC_H_
