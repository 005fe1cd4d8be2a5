/*
 * Signs in to a demo team described by a scenario file that the local test service loads. SetUp
 * starts from the base session and then changes the installed configuration, so sign-ins must come
 * after it. Signing in takes two asynchronous steps, finding the team and then sending the
 * credentials, and each is waited for on the GUI loop.
 */
#include "tests/app/support/demo_session_fixture.h"

#include <utility>

#include "app/kit/Constants.h"
#include "support/time_scale.h"

namespace brixo::test {

TestService::Options DemoSessionTest::Options() const {
  TestService::Options options;
  options.scenario_file = "service/demo_scenario.json";
  return options;
}

void DemoSessionTest::SetUp() {
  AppSessionTest::SetUp();
  if (HasFatalFailure()) return;
  ServiceConfig config = *service().Config();
  // The service's domain is needed here, so this runs after the base SetUp. The change is made on
  // a copy, which is then installed as a new constant configuration.
  config.Set("object_storage_url", "https://static." + service().domain(), "demo test");
  ServiceConfig::Install(std::make_shared<const ServiceConfig>(std::move(config)));
}

void DemoSessionTest::TearDown() {
  // The shared auth is dropped before the base takes the session and service down.
  BXCAuth::setSharedAuth(nullptr);
  AppSessionTest::TearDown();
}

DemoSessionTest::SignInResult DemoSessionTest::SignInToDemo(const std::string& username,
                                                            const std::string& password) {
  const auto auth = BXCAuth::createWithClientVersion(clientVersion().toStdString(), "dev-demo",
                                                     appChannelName().toStdString());
  auth->connectTimeoutSeconds = ScaledSeconds(2);
  // Shared: a completion after a failed wait touches nothing gone.
  struct State {
    std::shared_ptr<BXCTeam> team;
    SignInResult result;
  };
  const auto state = std::make_shared<State>();
  // One failure handler serves both steps, so an error from either ends the wait it belongs to.
  const auto fail = [state](BXCAuthError error, const BXCError&) { state->result.error = error; };
  auth->getTeamBySubdomain(
      json::Text(Credentials(), "team"),
      [state](std::shared_ptr<BXCTeam> team) { state->team = std::move(team); }, fail);
  // The wait ends on a team or an error. Without a team the second step cannot run: the result
  // then carries the error, or nothing at all after a timeout.
  if (!WaitFor([&] { return state->team || state->result.error; }) || !state->team) {
    return state->result;
  }
  auth->signInWithUsername(
      username, password, *state->team, std::nullopt,
      [state](std::shared_ptr<BXCToken>, std::shared_ptr<BXCUser>,
              std::shared_ptr<BXCDirector> director) {
        state->result.director = std::move(director);
      },
      fail);
  // The outcome of the wait is not checked, because a timeout shows as a result with both fields
  // empty.
  WaitFor([&] { return state->result.director || state->result.error; });
  return state->result;
}

std::shared_ptr<BXCDirector> DemoSessionTest::SignInAsPrinted() {
  const Json credentials = Credentials();
  auto director =
      SignInToDemo(json::Text(credentials, "username"), json::Text(credentials, "password"))
          .director;
  EXPECT_NE(director, nullptr) << "the printed credentials do not sign in";
  return director;
}

std::vector<Json> DemoSessionTest::StartupMessages() {
  std::vector<Json> messages;
  for (const Json& route : json::Array(service().scenario(), "routes")) {
    // Only the routes of this path hold start-up messages. Their groups are flattened into one
    // list that keeps the scenario's order.
    if (json::Text(route, "path") != "/api/mobile/team/misc") continue;
    const Json& data = json::Object(json::Object(route, "body"), "data");
    for (const Json& group : json::Array(data, "messages")) {
      for (const Json& message : json::Array(group, "messages")) messages.push_back(message);
    }
  }
  return messages;
}

}  // namespace brixo::test
