#ifndef BRIXO_APP_KIT_REFRESH_SCROLL_VIEW_BXK_REFRESH_SCROLL_VIEW_H_
#define BRIXO_APP_KIT_REFRESH_SCROLL_VIEW_BXK_REFRESH_SCROLL_VIEW_H_

#include <QMargins>
#include <QPointer>
#include <QScrollArea>
#include <memory>

class BXKRefreshComponent;
class BXKRefreshFooter;
class BXKRefreshHeader;
class OverscrollTracker;

// A scroll area carrying an optional header and footer that load more when
// the content is pulled past its top or bottom edge.
class BXKRefreshScrollView : public QScrollArea {
  Q_OBJECT

 public:
  explicit BXKRefreshScrollView(QWidget* parent = nullptr);
  ~BXKRefreshScrollView() override;

  BXKRefreshHeader* refreshHeader() const;
  // Replaces (and deletes) the header held before; none just removes it.
  void setRefreshHeader(std::unique_ptr<BXKRefreshHeader> header);
  BXKRefreshFooter* refreshFooter() const;
  void setRefreshFooter(std::unique_ptr<BXKRefreshFooter> footer);

  // The content's vertical offset, with any pull past an edge.
  double contentOffset() const;
  OverscrollTracker& overscrollTracker() const { return *tracker_; }
  QMargins contentInsets() const { return viewportMargins(); }
  void setContentInsets(const QMargins& insets) { setViewportMargins(insets); }

 protected:
  void wheelEvent(QWheelEvent* event) override;

 private:
  void attach(BXKRefreshComponent* component);
  void boundsDidChange();
  void scrollWheelEnd();

  OverscrollTracker* tracker_;
  QPointer<BXKRefreshHeader> refreshHeader_;
  QPointer<BXKRefreshFooter> refreshFooter_;
};

#endif  // BRIXO_APP_KIT_REFRESH_SCROLL_VIEW_BXK_REFRESH_SCROLL_VIEW_H_
