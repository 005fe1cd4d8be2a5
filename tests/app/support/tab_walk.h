#ifndef BRIXO_TESTS_APP_SUPPORT_TAB_WALK_H_
#define BRIXO_TESTS_APP_SUPPORT_TAB_WALK_H_

#include <QRect>
#include <functional>
#include <string>
#include <utility>

class QWidget;

namespace brixo::test {

// `widget`'s frame in its window, and the part of the window the widgets
// around it leave it to draw in.
std::pair<QRect, QRect> FrameAndRoom(const QWidget& widget);

// Whether `widget` is drawn on the screen: shown, the middle of it inside
// the room it has in its window (a control may lose an edge, as the search
// field its blank foot; a list taller than its room shows as much as the
// room does), and nothing else on top of a useful part of it: the window's
// child is the widget or one of its own over a quarter of what shows.
bool Drawn(const QWidget& widget);

// Where `widget` is, and what is on top at its middle, for a failure.
std::string Where(const QWidget& widget);
std::string Describe(const QWidget* widget);

// Presses Tab with `press` until the keyboard is back where it started,
// expecting each control it stops on to be drawn; `each` sees every stop.
// False when a press went unheard or Tab did not come round.
bool TabAround(const std::function<bool()>& press, const std::function<void(QWidget&)>& each);

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_TAB_WALK_H_
