#include "app/kit/ShownPart.h"

#include <QPoint>
#include <QWidget>

namespace bxk {

QRect shownPart(const QWidget& widget) {
  QRect shown(widget.mapToGlobal(QPoint(0, 0)), widget.size());
  if (widget.isWindow()) return shown;
  for (const QWidget* outer = widget.parentWidget(); outer && !shown.isEmpty();
       outer = outer->parentWidget()) {
    shown &= QRect(outer->mapToGlobal(QPoint(0, 0)), outer->size());
    if (outer->isWindow()) break;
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
