#include "app/kit/ShownPart.h"

#include <QPoint>
#include <QWidget>

namespace bxk {

// Each view's place on the screen is the one inside it less that one's place
// in it: mapping every view to the screen anew would walk to the window from
// each, and a screen reader asks this of every row it reads.
QRect shownPart(const QWidget& widget) {
  QRect shown(widget.mapToGlobal(QPoint(0, 0)), widget.size());
  QPoint at = shown.topLeft();
  for (const QWidget* inner = &widget; !inner->isWindow() && !shown.isEmpty();) {
    const QWidget* const outer = inner->parentWidget();
    if (!outer) break;
    at -= inner->pos();
    shown &= QRect(at, outer->size());
    inner = outer;
  }
  return shown;
}

bool showsInside(const QWidget& widget, const QRect& rect) {
  return shownPart(widget).intersects(rect);
}

bool drawnNowhere(const QWidget& widget) {
  return widget.isVisible() && shownPart(widget).isEmpty();
}

}  // namespace bxk
