#ifndef BRIXO_APP_CAPTURE_SNIP_VIEW_H_
#define BRIXO_APP_CAPTURE_SNIP_VIEW_H_

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class DrawPathView;
class SimpleLabelView;
class ToolContainer;

// The content of a capture panel: the selection at full brightness inside a
// blue border over the dimmed snapshot, its handles, the tool bar under it,
// the size tip and the annotations. Mouse input passes on to the panel.
class SnipView : public QWidget {
  Q_OBJECT

 public:
  explicit SnipView(QWidget* parent = nullptr);

  const QImage& image() const { return image_; }
  void setImage(const QImage& image) { image_ = image; }
  // In the view's coordinates.
  const QRectF& drawingRect() const { return drawingRect_; }
  void setDrawingRect(const QRectF& rect) { drawingRect_ = rect; }

  DrawPathView* pathView() const;
  ToolContainer* toolContainer() const;
  SimpleLabelView* tipView() const;

  // Reports every pointer movement over the view; keeps the screen's frame.
  void setupTrackingArea(const QRect& screenFrame);
  void setupTool();
  // Once per capture: later tools keep the shapes drawn so far.
  void setupDrawPath();
  void showToolkit();
  void hideToolkit();
  void showTip();
  void hideTip();

  // The 10 x 10 square on handle `code` of `rect`.
  static QRectF pointRect(int code, const QRectF& rect);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRectF visibleSelection() const;

  QImage image_;
  QRectF drawingRect_;
  QRect screenFrame_;
  QPointer<DrawPathView> pathView_;
  QPointer<ToolContainer> toolContainer_;
  QPointer<SimpleLabelView> tipView_;
};

#endif  // BRIXO_APP_CAPTURE_SNIP_VIEW_H_
