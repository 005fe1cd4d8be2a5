#ifndef BRIXO_BENCH_APP_SUPPORT_DEMO_SIGN_IN_H_
#define BRIXO_BENCH_APP_SUPPORT_DEMO_SIGN_IN_H_

#include <chrono>
#include <memory>

#include "bench/app_support/gui_loop.h"

class BXCDirector;

namespace brixo::test {
class TestService;
}

namespace brixo::bench {

// Signs in through the sign-in front as the demo scenario's printed user,
// as the sign-in screen's Return does; null when that failed or took longer
// than `wait`.
std::shared_ptr<BXCDirector> SignInAsDemoUser(brixo::test::TestService& demo,
                                              std::chrono::milliseconds wait = kGuiWait);

}  // namespace brixo::bench

#endif  // BRIXO_BENCH_APP_SUPPORT_DEMO_SIGN_IN_H_
