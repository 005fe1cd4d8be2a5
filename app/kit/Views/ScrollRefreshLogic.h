#ifndef BRIXO_APP_KIT_VIEWS_SCROLL_REFRESH_LOGIC_H_
#define BRIXO_APP_KIT_VIEWS_SCROLL_REFRESH_LOGIC_H_

#include <QMargins>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

// What a ScrollRefreshScrollView decides, free of widgets: offsets, wheel
// events, gesture ends and widths go in; the label text, the spinner, the
// header's frames, the insets and the load closure come out.
class ScrollRefreshLogic {
 public:
  static constexpr int kHeaderViewHeight = 15;
  static constexpr int kLabelWidth = 100;

  struct Layout {
    QRect header;
    QRect label;
    QRect spinner;
    bool operator==(const Layout&) const = default;
  };

  ScrollRefreshLogic();
  ScrollRefreshLogic(const ScrollRefreshLogic&) = delete;
  ScrollRefreshLogic& operator=(const ScrollRefreshLogic&) = delete;

  void setScrollRefreshBegan(std::function<void()> began) {
    scrollRefreshBegan_ = std::move(began);
  }

  const QString& text() const { return *text_; }
  bool isSpinning() const { return spinning_; }
  bool isRefreshing() const { return isRefreshing_; }
  // Room kept above the content while loading.
  QMargins contentInsets() const;
  // Where the header sits: right above the content's top edge.
  int headerY() const { return headerY_; }
  // None before the first pull past the top.
  const std::optional<Layout>& layout() const { return layout_; }

  // The content's offset changed (negative past the top) in a view this
  // wide whose content is `contentWidth` wide; ignored while loading.
  void boundsChanged(double offset, int contentWidth, int viewWidth);
  // A notched wheel left the content at `offset`: at the top it loads at once.
  void notchedWheel(double offset);
  // A precise gesture ended: loads when armed.
  void gestureEnded();
  // The load is over: back to rest, with the insets removed.
  void scrollRefreshEnded();

 private:
  void startRefreshing();
  void layOut(int contentWidth, int viewWidth);

  const QString loadingMoreText_;
  const QString releaseToLoadingText_;
  const QString loadingText_;
  const QString* text_ = &loadingMoreText_;
  bool spinning_ = false;
  bool canRefresh_ = false;
  bool isRefreshing_ = false;
  int headerY_ = 0;
  int contentViewWidth_ = 0;
  std::optional<Layout> layout_;
  std::function<void()> scrollRefreshBegan_;
};

#endif  // BRIXO_APP_KIT_VIEWS_SCROLL_REFRESH_LOGIC_H_
