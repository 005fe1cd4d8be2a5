#ifndef BRIXO_TESTS_CORE_API_WEB_API_AWAIT_H_
#define BRIXO_TESTS_CORE_API_WEB_API_AWAIT_H_

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/api/web_api_types.h"
#include "core/utils/json.h"
#include "core/utils/main_queue.h"
#include "support/time_scale.h"

namespace brixo::test {

template <typename Completion>
struct Completed;

// The arguments of one completion call, kept by value.
template <typename... Args>
struct Completed<std::function<void(Args...)>> {
  using Values = std::tuple<std::decay_t<Args>...>;
};

// Starts an operation with a completion that keeps its arguments, runs the
// main queue until it was called, and checks it ran once, on the main queue.
// Default values come back when it never ran.
template <typename Completion, typename Start>
typename Completed<Completion>::Values Await(Start start) {
  using Values = typename Completed<Completion>::Values;
  int calls = 0;
  Values values;
  start(Completion([&calls, &values](auto&&... args) {
    EXPECT_TRUE(MainQueue::IsMainThread());
    ++calls;
    values = Values(std::move(args)...);
  }));
  EXPECT_EQ(calls, 0) << "completions never run inside the call";
  EXPECT_TRUE(MainQueue::RunUntil([&calls] { return calls > 0; }, Scaled(kExpectedWait)));
  MainQueue::RunUntilIdle();
  EXPECT_EQ(calls, 1);
  return values;
}

// Runs an operation that reports only (success, error) and expects success.
inline void ExpectSucceeds(const std::function<void(WebApiCompletion)>& start) {
  const auto [ok, error] = Await<WebApiCompletion>(start);
  EXPECT_TRUE(ok) << error;
}

// The request event carries this body and a signature the service accepted.
inline void ExpectSent(const Json& request, const std::string& body) {
  EXPECT_EQ(json::Text(request, "body"), body);
  EXPECT_TRUE(json::Bool(request, "signature_ok"));
}

}  // namespace brixo::test

#endif  // BRIXO_TESTS_CORE_API_WEB_API_AWAIT_H_
