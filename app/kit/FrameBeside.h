#ifndef BRIXO_APP_KIT_FRAME_BESIDE_H_
#define BRIXO_APP_KIT_FRAME_BESIDE_H_

#include <QRect>
#include <QSize>

namespace bxk {

// Where a question of `size` about `near` opens inside `room`: just below
// it, above it where the room has no space below, pushed back inside the
// room on each side (at its top left where it is larger than the room).
QRect frameBeside(const QRect& near, const QSize& size, const QRect& room);
// `frame` moved back inside `room` on each side; to its top left where it
// is larger than the room.
QRect keptInside(QRect frame, const QRect& room);

}  // namespace bxk

#endif  // BRIXO_APP_KIT_FRAME_BESIDE_H_
