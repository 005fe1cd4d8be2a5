#ifndef BRIXO_TESTS_APP_SUPPORT_DEMO_SESSION_FIXTURE_H_
#define BRIXO_TESTS_APP_SUPPORT_DEMO_SESSION_FIXTURE_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cocoa/Authorization/BXCAuth.h"
#include "cocoa/BXCDirector.h"
#include "cocoa/BXCTeam.h"
#include "core/utils/json.h"
#include "tests/app/support/app_session_fixture.h"

namespace brixo::test {

// The demo team of scripts/run on the local test service, with avatars from
// the static host that the script sets.
class DemoSessionTest : public AppSessionTest {
 protected:
  struct SignInResult {
    std::shared_ptr<BXCDirector> director;
    std::optional<BXCAuthError> error;
  };

  TestService::Options Options() const override;
  void SetUp() override;
  void TearDown() override;

  // The team, user name and password that scripts/run prints.
  Json Credentials() { return service().scenario().value("demo", Json::object()); }
  // Finds the team by its subdomain and signs in as the program does; a
  // result with neither a director nor an error when nothing came back.
  SignInResult SignInToDemo(const std::string& username, const std::string& password);
  // The printed credentials' session; null (with a failure) without one.
  std::shared_ptr<BXCDirector> SignInAsPrinted();
  // Every message the start-up data hands out, as the scenario writes it.
  std::vector<Json> StartupMessages();
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_DEMO_SESSION_FIXTURE_H_
