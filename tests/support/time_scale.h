#ifndef BRIXO_TESTS_SUPPORT_TIME_SCALE_H_
#define BRIXO_TESTS_SUPPORT_TIME_SCALE_H_

#include <chrono>

namespace brixo::test {

// How long a test waits for a helper process or server to come up: long
// enough for a start on a loaded machine, where a wait that runs out names
// what it waited for.
inline constexpr std::chrono::seconds kReadyWait{30};

// How long a test waits for what it expects to happen, before the test time
// scale: far above what a machine loaded several times over its cores makes
// it take (a five-second ceiling failed there). Only a failing test reaches
// it. A time-out that a test expects to fire is set apart, short, and only
// around what must run into it.
inline constexpr std::chrono::seconds kExpectedWait{60};

// The factor BRIXO_TEST_TIME_SCALE (a number, 1 when unset or not one) by
// which waits for an expected event grow. The sanitizer runs raise it: their
// code runs several times slower, and a loaded machine slower again.
double TimeScale();

// `wait` times the factor, for a wait on something the test expects to
// happen; it only makes a failing test fail later.
std::chrono::milliseconds Scaled(std::chrono::milliseconds wait);

// `seconds` times the factor, rounded up, for a settable time-out in whole
// seconds that what the test expects must beat.
unsigned int ScaledSeconds(unsigned int seconds);

}  // namespace brixo::test

#endif  // BRIXO_TESTS_SUPPORT_TIME_SCALE_H_
