#ifndef BRIXO_TESTS_APP_SUPPORT_COMPOSITOR_SHOT_H_
#define BRIXO_TESTS_APP_SUPPORT_COMPOSITOR_SHOT_H_

#include <QImage>

namespace brixo::test {

// What the Wayland compositor shows on all its outputs, in output pixels,
// from its own screenshooter (weston-screenshooter, which the test
// compositor of support/weston_session allows); null when none came.
QImage CompositorShot();

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_COMPOSITOR_SHOT_H_
