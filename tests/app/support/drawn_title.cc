/*
 * Climbs from a dialog through its parents to its window, looking for a visible label that repeats
 * the window title above the content, then checks in the shown pixels that its letters stand out.
 */
#include "tests/app/support/drawn_title.h"

#include <QLabel>
#include <QWidget>

#include "app/kit/WindowManagerCheck.h"
#include "tests/app/support/widget_pixels.h"

namespace brixo::test {

namespace {

// The visible label holding `title` in `holder`, above `content`.
QLabel* TitleLabelAbove(QWidget& holder, const QWidget& content, const QString& title) {
  const int contentTop = content.mapTo(&holder, QPoint(0, 0)).y();
  for (QLabel* const label : holder.findChildren<QLabel*>()) {
    if (label->text() != title || !label->isVisible() || &content == label) continue;
    // With the dialog as its own holder the limit is three label heights: a label 20 high must end
    // above y 60. In an outer holder it must end above the dialog's top.
    const QRect drawn(label->mapTo(&holder, QPoint(0, 0)), label->size());
    // In the dialog itself, above the rest of its content.
    if (drawn.bottom() < contentTop + (&holder == &content ? drawn.height() * 3 : 0)) return label;
  }
  return nullptr;
}

}  // namespace

std::string TitleShownProblem(QWidget& dialog) {
  const QString title = dialog.windowTitle();
  if (title.isEmpty()) return "the dialog has no title";
  const bool drawnByUs = !dialog.isWindow() || bxk::noWindowManager();
  if (!drawnByUs) return std::string();
  QLabel* label = nullptr;
  for (QWidget* holder = &dialog; holder && !label; holder = holder->parentWidget()) {
    label = TitleLabelAbove(*holder, dialog, title);
    // The climb ends here, since a window's parent belongs to another window.
    if (holder->isWindow()) break;
  }
  if (!label) return "no label shows the title \"" + title.toStdString() + "\" above the dialog";
  if (!ShowsOwnInk(ShownPixels(*label->window()), *label)) return "the title's letters do not show";
  return std::string();
}

}  // namespace brixo::test
