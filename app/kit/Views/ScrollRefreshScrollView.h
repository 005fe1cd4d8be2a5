#ifndef BRIXO_APP_KIT_VIEWS_SCROLL_REFRESH_SCROLL_VIEW_H_
#define BRIXO_APP_KIT_VIEWS_SCROLL_REFRESH_SCROLL_VIEW_H_

#include <QPointer>
#include <QScrollArea>
#include <functional>
#include <optional>

#include "app/kit/Views/ScrollRefreshLogic.h"

class BXKSpinner;
class OverscrollTracker;
class QLabel;

// A scroll area that loads more when its content is pulled down past the
// top: a header above the content shows the state, and `scrollRefreshBegan`
// runs when a pull past 15 ends, or at once on a notched wheel at the top.
class ScrollRefreshScrollView : public QScrollArea {
  Q_OBJECT

 public:
  static constexpr int kHeaderViewHeight = ScrollRefreshLogic::kHeaderViewHeight;

  explicit ScrollRefreshScrollView(QWidget* parent = nullptr);
  ~ScrollRefreshScrollView() override;

  void setScrollRefreshBegan(std::function<void()> began) {
    logic_.setScrollRefreshBegan(std::move(began));
  }
  // The load is over: back to rest, with the insets removed.
  void scrollRefreshEnded();

  bool isRefreshing() const { return logic_.isRefreshing(); }
  // Room kept above the content while loading: the viewport's margins.
  QMargins contentInsets() const { return viewportMargins(); }
  // The content's vertical offset, with any pull past an edge.
  double contentOffset() const;
  OverscrollTracker& overscrollTracker() const { return *tracker_; }
  // None until the view is first shown in a window.
  QWidget* headerView() const { return headerView_; }
  QLabel* stateLabel() const { return stateLabel_; }
  BXKSpinner* refreshSpinner() const { return refreshSpinner_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void buildHeader();
  void viewBoundsChanged();
  void gestureEnded();
  // Shows what the logic decided.
  void render();

  ScrollRefreshLogic logic_;
  OverscrollTracker* tracker_;
  QPointer<QWidget> headerView_;
  QPointer<QLabel> stateLabel_;
  QPointer<BXKSpinner> refreshSpinner_;
  std::optional<ScrollRefreshLogic::Layout> shownLayout_;
};

#endif  // BRIXO_APP_KIT_VIEWS_SCROLL_REFRESH_SCROLL_VIEW_H_
