#ifndef BRIXO_TESTS_APP_SUPPORT_ACCESSIBILITY_BUS_H_
#define BRIXO_TESTS_APP_SUPPORT_ACCESSIBILITY_BUS_H_

#include <chrono>

namespace brixo::test {

// How long the tests' AT-SPI clients (the screen reader, the tree and event
// readers) wait for one reply of the app, times the test time scale: a
// sanitized app on a loaded machine answers seconds late, and a reply given
// up on reads as an object gone. A quarter of a wait for what is said.
inline constexpr std::chrono::seconds kAtspiReplyWait{15};

// The accessibility bus (at-spi2-core) on this process's session bus, as a
// desktop with a screen reader has it, with the app's bridge connected to it.
// It starts once and ends with the session bus: the bridge keeps to the
// first bus it found, so the tests of one program share it. The programs
// started after it wait kAtspiReplyWait for the app's replies
// (tests/app/support/atspi_replies.py). False where the bus cannot start or
// the bridge stays off.
bool StartAccessibilityBus();

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_ACCESSIBILITY_BUS_H_
