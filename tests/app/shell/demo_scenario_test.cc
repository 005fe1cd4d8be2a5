/*
 * Signs in to a served demo scenario in two steps and checks what lands in the caches. A BXCAuth
 * first turns the subdomain into a team, that team goes into the username sign-in, and the
 * channel, IM and user managers are then read from their caches. Both steps are asynchronous:
 * their callbacks write into one shared State, and the test waits for a result or a failure before
 * it goes on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/kit/Constants.h"
#include "cocoa/Authorization/BXCAuth.h"
#include "cocoa/BXCChannel.h"
#include "cocoa/BXCChannelManager.h"
#include "cocoa/BXCIM.h"
#include "cocoa/BXCIMManager.h"
#include "cocoa/BXCTeam.h"
#include "cocoa/BXCUser.h"
#include "cocoa/BXCUserManager.h"
#include "tests/app/support/app_session_fixture.h"

namespace brixo::test {
namespace {

// The demo team that scripts/run serves: the program's sign-in must find it
// and fill the caches from it.
class DemoScenarioTest : public AppSessionTest {
 protected:
  TestService::Options Options() const override {
    TestService::Options options;
    options.scenario_file = "service/demo_scenario.json";
    return options;
  }

  void TearDown() override {
    // The shared auth is global to the process, so it is cleared here rather than left for the
    // next test.
    BXCAuth::setSharedAuth(nullptr);
    AppSessionTest::TearDown();
  }
};

// Sorts the ids, so a comparison does not depend on the order in which a cache returns its
// entries. Items are dereferenced, so the list must hold non-null pointers.
template <typename List, typename Id>
std::vector<std::string> Ids(const List& list, Id id) {
  std::vector<std::string> ids;
  for (const auto& item : list) ids.push_back(id(*item));
  std::sort(ids.begin(), ids.end());
  return ids;
}

TEST_F(DemoScenarioTest, SignInToTheDemoTeamFillsUsersChannelsGroupsAndDirectMessages) {
  const auto auth = BXCAuth::createWithClientVersion(clientVersion().toStdString(), "dev-demo",
                                                     appChannelName().toStdString());
  auth->connectTimeoutSeconds = 2;
  // Shared: a completion after a failed wait touches nothing gone.
  struct State {
    std::shared_ptr<BXCTeam> team;
    std::shared_ptr<BXCDirector> director;
    int failures = 0;
  };
  const auto state = std::make_shared<State>();
  auth->getTeamBySubdomain(
      "demo", [state](std::shared_ptr<BXCTeam> team) { state->team = std::move(team); },
      [state](BXCAuthError) { ++state->failures; });
  // The failure count ends the wait early; the next assertion then tells the two outcomes apart.
  ASSERT_TRUE(WaitFor([&] { return state->team || state->failures > 0; }));
  ASSERT_NE(state->team, nullptr);
  EXPECT_EQ(state->team->name(), "Demo");

  auth->signInWithUsername(
      "alice", "demo", *state->team, std::nullopt,
      [state](std::shared_ptr<BXCToken>, std::shared_ptr<BXCUser>,
              std::shared_ptr<BXCDirector> director) { state->director = std::move(director); },
      [state](BXCAuthError) { ++state->failures; });
  ASSERT_TRUE(WaitFor([&] { return state->director || state->failures > 0; }));
  ASSERT_NE(state->director, nullptr);

  // Channels and groups share this one cache, hence c, g and h ids in a single list.
  EXPECT_EQ(Ids(BXCChannelManager::defaultManager()->fetchChannelsFromCache(),
                [](const BXCChannel& channel) { return channel.channelID(); }),
            (std::vector<std::string>{"c1", "c2", "c3", "g1", "g2", "h1"}));
  EXPECT_EQ(Ids(BXCIMManager::defaultManager()->fetchIMsFromCache(),
                [](const BXCIM& im) { return im.IMID(); }),
            (std::vector<std::string>{"i1", "i2", "i3", "i4"}));
  // A lower bound, unlike the exact lists above: further users do not fail the test.
  EXPECT_GE(BXCUserManager::defaultManager()->fetchUsersFromCache().size(), 6u);
}

}  // namespace
}  // namespace brixo::test
