#ifndef BRIXO_APP_KIT_SHOWN_PART_H_
#define BRIXO_APP_KIT_SHOWN_PART_H_

#include <QRect>

class QWidget;

namespace bxk {

// The part of `widget` its window draws, on the screen: its rectangle cut to
// every view it is inside, a scrolled box's visible part included. Empty
// when none of it shows, as for a row scrolled out of its list.
QRect shownPart(const QWidget& widget);

// Shown, yet drawn nowhere: scrolled out of its box, say. Assistive
// technology reads it as not showing.
bool drawnNowhere(const QWidget& widget);

// Whether `rect`, on the screen, is drawn at all inside `widget`.
bool showsInside(const QWidget& widget, const QRect& rect);

}  // namespace bxk

#endif  // BRIXO_APP_KIT_SHOWN_PART_H_
