/*
 * Signs a benchmark in with the credentials the scenario carries under "demo", in two steps that
 * each start a request and turn the GUI loop until a callback sets a local. The team found by
 * subdomain comes first because the sign-in call takes it as an argument.
 */
#include "bench/app_support/demo_sign_in.h"

#include "app/kit/Constants.h"
#include "cocoa/Authorization/BXCAuth.h"
#include "cocoa/BXCDirector.h"
#include "cocoa/BXCTeam.h"
#include "support/test_service.h"

namespace brixo::bench {

std::shared_ptr<BXCDirector> SignInAsDemoUser(brixo::test::TestService& demo,
                                              std::chrono::milliseconds wait) {
  const Json user = demo.scenario().value("demo", Json::object());
  const auto auth = BXCAuth::createWithClientVersion(clientVersion().toStdString(), "dev-bench",
                                                     appChannelName().toStdString());
  std::shared_ptr<BXCTeam> team;
  bool failed = false;
  auth->getTeamBySubdomain(
      brixo::json::Text(user, "team"),
      [&team](std::shared_ptr<BXCTeam> found) { team = std::move(found); },
      [&failed](BXCAuthError, const BXCError&) { failed = true; });
  // This step has RunUntil's default limit; `wait` bounds only the sign-in below. The loop also
  // ends on failure, so the team is checked again.
  if (!RunUntil([&] { return team || failed; }) || !team) return nullptr;
  std::shared_ptr<BXCDirector> director;
  auth->signInWithUsername(
      brixo::json::Text(user, "username"), brixo::json::Text(user, "password"), *team, std::nullopt,
      [&director](std::shared_ptr<BXCToken>, std::shared_ptr<BXCUser>,
                  std::shared_ptr<BXCDirector> signedIn) { director = std::move(signedIn); },
      [&failed](BXCAuthError, const BXCError&) { failed = true; });
  // The result can be ignored: after a failure or a timeout the director is still null, which is
  // what the caller gets.
  RunUntil([&] { return director || failed; }, wait);
  return director;
}

}  // namespace brixo::bench
