#ifndef BRIXO_BENCH_APP_SUPPORT_SIGNED_IN_SESSION_H_
#define BRIXO_BENCH_APP_SUPPORT_SIGNED_IN_SESSION_H_

#include <memory>

class BXCDirector;

namespace brixo::bench {

// A session of u1 of team "acme" with the test service's tokens, installed
// as the default one with fresh managers; null when it could not be made.
std::shared_ptr<BXCDirector> InstallU1();

// InstallU1's session, connected to the chat server; null when it did not
// connect in time.
std::shared_ptr<BXCDirector> SignInU1();

}  // namespace brixo::bench

#endif  // BRIXO_BENCH_APP_SUPPORT_SIGNED_IN_SESSION_H_
