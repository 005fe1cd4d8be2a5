/*
 * Builds a director from a fixed user profile, team and token and makes it the process default.
 */
#include "support/test_director.h"

#include <gtest/gtest.h>

#include "core/user/team.h"
#include "core/user/token.h"
#include "core/user/user.h"

namespace brixo::test {

std::shared_ptr<Director> InstallTestDirector(const std::string& data_root, const std::string& uid,
                                              const std::string& team_id) {
  const User me(uid, "ann", "Ann", "ann@brixo.test", "ann.png", User::kStateActive, false);
  const Team team(team_id, "acme", "Acme");
  const Token token(uid, "http-token", "xmpp-token", "token-secret");
  auto director = std::make_shared<Director>();
  // EXPECT does not return, so after a failed Init the director is still installed and handed back
  // to the test.
  EXPECT_TRUE(director->Init(me, team, 0, token, data_root, "", kTestDeviceId, "1", "APPSTORE"));
  Director::ResetDefaultDirector(director);
  return director;
}

}  // namespace brixo::test
