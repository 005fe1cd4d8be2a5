#ifndef BRIXO_BENCH_SUPPORT_APP_APP_BENCH_SESSION_H_
#define BRIXO_BENCH_SUPPORT_APP_APP_BENCH_SESSION_H_

#include <chrono>
#include <functional>
#include <memory>

class BXCDirector;

namespace brixo::bench {

// Runs the GUI loop until `done` holds; false when `timeout` passed first.
bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
void RunFor(std::chrono::milliseconds span);

// A session of u1 of team "acme" with the test service's tokens, installed
// and connected to the chat server; null when it did not connect in time.
std::shared_ptr<BXCDirector> SignInU1(std::chrono::milliseconds timeout);

}  // namespace brixo::bench

#endif  // BRIXO_BENCH_SUPPORT_APP_APP_BENCH_SESSION_H_
