/*
 * Walks the keyboard focus round a window and checks that each stop can be seen. TabAround()
 * presses and tests every stop with Drawn(), which works from the frame and clipping room that
 * FrameAndRoom() gives in window coordinates. Describe() and Where() put the same facts into the
 * failure message.
 */
#include "tests/app/support/tab_walk.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

namespace brixo::test {

namespace {

// Ends a walk that never comes back to its start, which then counts as failed.
constexpr int kMostStops = 90;
constexpr int kSamples = 8;

// The middle of what shows of `widget`, in its window.
QPoint ShownMiddle(const QWidget& widget) {
  const auto [frame, room] = FrameAndRoom(widget);
  return (frame & room).center();
}

}  // namespace

std::pair<QRect, QRect> FrameAndRoom(const QWidget& widget) {
  const QWidget& window = *widget.window();
  QRect room = window.rect();
  for (const QWidget* outer = widget.parentWidget(); outer && outer != &window;
       outer = outer->parentWidget()) {
    // Each ancestor clips what lies inside it, so the room shrinks to what they all leave; it can
    // end up empty.
    room &= QRect(outer->mapTo(&window, QPoint(0, 0)), outer->size());
  }
  return {QRect(widget.mapTo(&window, QPoint(0, 0)), widget.size()), room};
}

bool Drawn(const QWidget& widget) {
  if (!widget.isVisible()) return false;
  const auto [frame, room] = FrameAndRoom(widget);
  if (!frame.intersects(room)) return false;
  const QPoint middle = frame.center();
  // The middle must lie in the room, except along a side where the widget is larger than the room
  // and cannot fit anyway.
  const bool across =
      frame.width() > room.width() || (middle.x() >= room.left() && middle.x() <= room.right());
  const bool down =
      frame.height() > room.height() || (middle.y() >= room.top() && middle.y() <= room.bottom());
  // childAt() finds children and never the window itself, so a window is not put through the
  // sampling.
  if (!across || !down || widget.isWindow()) return across && down;
  // On top over a useful part: a quarter of what shows, as a side panel
  // over half a list leaves it.
  const QRect shown = frame & room;
  int onTop = 0;
  for (int row = 0; row < kSamples; ++row) {
    for (int column = 0; column < kSamples; ++column) {
      // Samples sit at the middles of an 8 by 8 grid: over a width of 80 they fall at 5, 15 and so
      // on up to 75.
      const QPoint at(shown.left() + (2 * column + 1) * shown.width() / (2 * kSamples),
                      shown.top() + (2 * row + 1) * shown.height() / (2 * kSamples));
      const QWidget* const top = widget.window()->childAt(at);
      // A child on top counts as the widget itself, since it is part of what the widget shows.
      if (top == &widget || widget.isAncestorOf(top)) ++onTop;
    }
  }
  // With 64 samples, 16 on top are enough.
  return onTop * 4 >= kSamples * kSamples;
}

std::string Where(const QWidget& widget) {
  const auto [frame, room] = FrameAndRoom(widget);
  const QWidget* const top =
      widget.isWindow() ? nullptr : widget.window()->childAt(ShownMiddle(widget));
  return QStringLiteral(" at %1,%2 %3x%4 in room %5,%6 %7x%8 under ")
             .arg(frame.x())
             .arg(frame.y())
             .arg(frame.width())
             .arg(frame.height())
             .arg(room.x())
             .arg(room.y())
             .arg(room.width())
             .arg(room.height())
             .toStdString() +
         Describe(top);
}

std::string Describe(const QWidget* widget) {
  if (!widget) return "nothing";
  return (QString::fromLatin1(widget->metaObject()->className()) + " '" + widget->objectName() +
          "' '" + widget->accessibleName() + "'")
      .toStdString();
}

bool TabAround(const std::function<bool()>& press, const std::function<void(QWidget&)>& each) {
  const QWidget* const start = QApplication::focusWidget();
  if (!start) return false;
  for (int stops = 0; stops < kMostStops; ++stops) {
    if (!press()) return false;
    QWidget* const focus = QApplication::focusWidget();
    if (!focus) return false;
    // EXPECT_ does not stop the walk, so one round reports every stop that is not drawn.
    EXPECT_TRUE(Drawn(*focus)) << "Tab reached " << Describe(focus) << Where(*focus)
                               << ", which is not drawn on the screen";
    // Runs before the check for the end, so the starting widget is visited too, as the last stop.
    each(*focus);
    if (focus == start) return true;
  }
  return false;
}

}  // namespace brixo::test
