#ifndef BRIXO_APP_CAPTURE_DRAW_PATH_VIEW_H_
#define BRIXO_APP_CAPTURE_DRAW_PATH_VIEW_H_

#include <QPointF>
#include <QRectF>
#include <QWidget>
#include <optional>
#include <vector>

#include "app/capture/DrawPathInfo.h"

class QPainter;

// The annotations over a capture's selection: the finished shapes and the
// one being dragged, red outlines (arrows filled). Presses pass through to
// the panel.
class DrawPathView : public QWidget {
  Q_OBJECT

 public:
  // `panelOrigin` is the global position of the panel's top-left corner.
  DrawPathView(QPointF panelOrigin, QWidget* parent = nullptr);

  const std::vector<DrawPathInfo>& rectArray() const { return rectArray_; }
  void addShape(const DrawPathInfo& info) { rectArray_.push_back(info); }
  const std::optional<DrawPathInfo>& currentInfo() const { return currentInfo_; }
  void setCurrentInfo(const DrawPathInfo& info);

  // A global rectangle in this layer's own coordinates.
  QRectF rectFromScreen(const QRectF& rect) const;
  // The finished shapes into `painter`, which draws in panel coordinates,
  // clipped to `clip` (panel coordinates).
  void drawFinishCommentInRect(QPainter& painter, const QRectF& clip) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void drawCommentInRect(QPainter& painter, const QRectF& clip) const;
  void drawShape(QPainter& painter, const DrawPathInfo& info, bool inBackground) const;

  QPointF panelOrigin_;
  std::vector<DrawPathInfo> rectArray_;
  std::optional<DrawPathInfo> currentInfo_;
};

#endif  // BRIXO_APP_CAPTURE_DRAW_PATH_VIEW_H_
