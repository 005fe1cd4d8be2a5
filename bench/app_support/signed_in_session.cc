/*
 * Builds the session of a fixed user from constants, and on request connects it to the chat
 * server. InstallU1 does not turn the GUI loop; SignInU1 builds on it and waits for the
 * connection's outcome.
 */
#include "bench/app_support/signed_in_session.h"

#include "bench/app_support/gui_loop.h"
#include "cocoa/BXCDirector.h"
#include "cocoa/BXCTeam.h"
#include "cocoa/BXCToken.h"
#include "cocoa/BXCUser.h"

namespace brixo::bench {

std::shared_ptr<BXCDirector> InstallU1() {
  const auto token = BXCToken::createWithUID("u1", "access-u1", "xmpp-u1", "secret-u1");
  const auto me =
      BXCUser::createWithUserID("u1", "name-u1", "User u1", "u1@brixo.test", "", 1, 1, "", "", "");
  const auto team = BXCTeam::createWithTeamID("t1", "Acme", "acme");
  auto director = BXCDirector::createWithToken(*token, *me, *team, 0, "1", "dev-1", "APPSTORE");
  if (!director) return nullptr;
  BXCDirector::resetDefaultDirector(director);
  director->resetManagers();
  return director;
}

std::shared_ptr<BXCDirector> SignInU1() {
  auto director = InstallU1();
  if (!director) return nullptr;
  // 0 is pending, 1 connected, -1 failed. The callbacks share ownership of it, since one may still
  // come after the wait timed out and this frame is gone.
  const auto outcome = std::make_shared<int>(0);
  director->connect([outcome] { *outcome = 1; }, [outcome](const BXCError&) { *outcome = -1; });
  if (!RunUntil([&outcome] { return *outcome != 0; }) || *outcome != 1) return nullptr;
  return director;
}

}  // namespace brixo::bench
