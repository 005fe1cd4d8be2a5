#ifndef BRIXO_TESTS_APP_SUPPORT_ACCESSIBILITY_BUS_H_
#define BRIXO_TESTS_APP_SUPPORT_ACCESSIBILITY_BUS_H_

namespace brixo::test {

// The accessibility bus (at-spi2-core) on this process's session bus, as a
// desktop with a screen reader has it, with the app's bridge connected to it.
// It starts once and ends with the session bus: the bridge keeps to the
// first bus it found, so the tests of one program share it. False where the
// bus cannot start or the bridge stays off.
bool StartAccessibilityBus();

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_ACCESSIBILITY_BUS_H_
