#ifndef BRIXO_APP_CAPTURE_SNIP_UTIL_H_
#define BRIXO_APP_CAPTURE_SNIP_UTIL_H_

#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <memory>

class ImageButton;

// Geometry helpers of the capture, all in Qt's global coordinates (y grows
// downwards on every screen).
class SnipUtil {
 public:
  // The window list already uses the screens' coordinates.
  static QRectF cgWindowRectToScreenRect(const QRectF& rect) { return rect; }
  // Left and top edges inside, right and bottom edges outside.
  static bool isPointInRect(const QPointF& point, const QRectF& rect);
  // Squared, so callers compare without a square root.
  static double pointDistance(const QPointF& from, const QPointF& to);
  // Makes width and height non-negative, keeping the covered area.
  static QRectF uniformRect(const QRectF& rect);
  static QRectF rectToZero(const QRectF& rect);
  // The tool bar's buttons; the alternate picture is not shown.
  static std::unique_ptr<ImageButton> createButton(const QPixmap& image,
                                                   const QPixmap& alternate = {});
};

#endif  // BRIXO_APP_CAPTURE_SNIP_UTIL_H_
