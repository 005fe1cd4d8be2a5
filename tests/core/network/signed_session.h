#ifndef BRIXO_TESTS_CORE_NETWORK_SIGNED_SESSION_H_
#define BRIXO_TESTS_CORE_NETWORK_SIGNED_SESSION_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/director/director.h"
#include "core/user/team.h"
#include "core/user/token.h"
#include "core/user/user.h"
#include "support/test_environment.h"

namespace brixo::test {

// Installs a current session of team `subdomain` with `token`; its request
// settings are client version "1", device "SER", channel "APPSTORE".
inline void InstallSession(const std::string& subdomain, const Token& token) {
  const User me(token.uid(), "ann", "Ann", "ann@brixo.test", "ann.png", User::kStateActive, false);
  auto director = std::make_shared<Director>();
  ASSERT_TRUE(director->Init(me, Team("t1", subdomain, "Acme"), 0, token, MakeTempDir("data"),
                             MakeTempDir("voice"), "SER", "1", "APPSTORE"));
  Director::ResetDefaultDirector(director);
}

}  // namespace brixo::test

#endif  // BRIXO_TESTS_CORE_NETWORK_SIGNED_SESSION_H_
