#ifndef BRIXO_APP_CAPTURE_DRAW_PATH_INFO_H_
#define BRIXO_APP_CAPTURE_DRAW_PATH_INFO_H_

#include <QPointF>
#include <cstdint>

// One annotation: from the press to the release (or the pointer while it is
// dragged), in global coordinates.
struct DrawPathInfo {
  static constexpr int32_t kRectangle = 0;
  static constexpr int32_t kEllipse = 1;
  static constexpr int32_t kArrow = 2;

  QPointF startPoint;
  QPointF endPoint;
  int32_t drawType = kRectangle;
};

#endif  // BRIXO_APP_CAPTURE_DRAW_PATH_INFO_H_
