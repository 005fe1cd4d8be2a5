/*
 * Installs a stop handler that throws and keeps the previous one, so nested scopes must end in
 * reverse order.
 */
#include "support/bxc_stop.h"

#include <utility>

namespace brixo::test {

ScopedStopThrows::ScopedStopThrows()
    : previous_(BXCSetStopHandler([](const CheckFailure& failure) { throw BXCStopped(failure); })) {
}

ScopedStopThrows::~ScopedStopThrows() { BXCSetStopHandler(std::move(previous_)); }

}  // namespace brixo::test
