/*
 * Exercises the app layer's session object against a test service: installing it as the default,
 * its stored values, connecting and closing, and opening its local data. A director is of use only
 * while it is the installed default; once replaced, its calls fail or return empty values.
 * Delegates record what they hear, while a separate witness on the shared client tells the test
 * when a server close has arrived. The text lookup and the file size limit apply to the whole
 * process, so they are put back after use.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "cocoa/BXCDirector.h"
#include "cocoa/BXCLocalFiles.h"
#include "cocoa/Utils/BXCUtils.h"
#include "core/director/director.h"
#include "core/utils/file_utils.h"
#include "core/utils/web_api_setting.h"
#include "tests/cocoa/bxc_session_fixture.h"

namespace brixo::test {
namespace {

// What a delegate heard, with whether it came on the main thread.
class StateRecorder : public BXCDirectorDelegate {
 public:
  struct Heard {
    BXCDirector* director;
    BXCConnectionState state;
    bool on_main_thread;
  };

  void connectionStateDidChanged(std::shared_ptr<BXCDirector> director,
                                 BXCConnectionState state) override {
    heard.push_back({director.get(), state, MainQueue::IsMainThread()});
  }

  std::vector<Heard> heard;
};

using BXCDirectorTest = BXCSessionTest;

// The XMPP failures share this domain and code 0, so only the text tells which operation failed.
BXCError XmppError(const std::string& text) { return BXCError{BXC_ERROR_DOMAIN, 0, text}; }

TEST_F(BXCDirectorTest, InstallingPermissionsAndTheSessionsValues) {
  EXPECT_EQ(BXCDirector::defaultDirector(), nullptr);
  const auto director = Create("u1", kPermissionCreateChannel, "dev-A");
  ASSERT_NE(director, nullptr);
  EXPECT_EQ(BXCDirector::defaultDirector(), nullptr) << "not installed by its creation";

  BXCDirector::resetDefaultDirector(director);
  const Director* core = Director::DefaultDirector();
  ASSERT_NE(core, nullptr);
  // Installing the same director again must not build a new core session; the pointer taken before
  // is compared with the one after.
  BXCDirector::resetDefaultDirector(director);
  EXPECT_EQ(BXCDirector::defaultDirector(), director);
  EXPECT_EQ(Director::DefaultDirector(), core) << "re-installing keeps the core session";
  ASSERT_NE(director->me(), nullptr);
  EXPECT_EQ(director->me()->userID(), "u1");

  EXPECT_TRUE(director->hasPermission(2));
  EXPECT_FALSE(director->hasPermission(0x4000));
  // 0x4002 is 0x4000 and 2 together, so the permission refused just above is now granted.
  director->setPermission(0x4002);
  EXPECT_TRUE(director->hasPermission(0x4000));
  EXPECT_EQ(director->permission(), 0x4002);

  const auto away = User("u1");
  away->setStatus(BXCStatusTypeAway);
  director->setMe(*away);
  const auto me = director->me();
  // The Away status passed to setMe does not come through: the status reads Offline, while the
  // name, phone number and department are kept.
  EXPECT_EQ(me->status(), BXCStatusTypeOffline);
  EXPECT_EQ(me->displayName(), "User u1");
  EXPECT_EQ(me->phoneNumber(), "+49 u1");
  EXPECT_EQ(me->department(), "R&D");

  EXPECT_EQ(director->currentTeam()->subdomain(), "acme");
  director->setToken(*BXCToken::createWithUID("u1", "h2", "x2", "s2"));
  EXPECT_EQ(director->token()->httpToken(), "h2");
  EXPECT_TRUE(std::regex_match(director->XMPPHost(), std::regex(R"(x[123]\.brixo\.test)")))
      << director->XMPPHost();

  EXPECT_EQ(director->deviceID(), "dev-A");
  // Creating a second director, even without installing it, changes what the first one answers:
  // the device id is read from the shared request settings, not stored per director.
  Create("u2", 0, "dev-B");
  EXPECT_EQ(director->deviceID(), "dev-B") << "the request settings installed last";
  WebApiSetting::ResetInstance(std::make_unique<WebApiSetting>("1", "dev-C", "APPSTORE"));
  EXPECT_EQ(director->deviceID(), "dev-C");
}

TEST_F(BXCDirectorTest, ConnectSucceedsQuietlyAndAServerCloseReachesDelegatesOnTheMainThread) {
  const auto director = Create();
  BXCDirector::resetDefaultDirector(director);
  const auto recorder = std::make_shared<StateRecorder>();
  // A bare delegate that overrides nothing: the callback has a default body, so a close can be
  // passed to it without effect.
  const auto silent = std::make_shared<BXCDirectorDelegate>();
  director->addConnectionStateDelegate(silent);
  director->addConnectionStateDelegate(recorder);
  director->addConnectionStateDelegate(recorder);

  const BXCOutcome connected =
      Run([&](auto success, auto failure) { director->connect(success, failure); });
  EXPECT_EQ(connected.successes, 1);
  EXPECT_EQ(connected.failures, 0);
  EXPECT_TRUE(recorder->heard.empty()) << "a finished sign-in is not a state change";

  ConnectionWitness witness;
  // The client gets the address of a local object, so the witness is removed again before the test
  // ends.
  XmppClient::SharedClient()->AddConnectionStateHandler(&witness);
  KickAndWait(witness);
  ASSERT_EQ(recorder->heard.size(), 1u) << "one call for a delegate added twice";
  EXPECT_EQ(recorder->heard[0].director, director.get());
  EXPECT_EQ(recorder->heard[0].state, BXCConnectionStateDisconnected);
  EXPECT_TRUE(recorder->heard[0].on_main_thread);

  const BXCOutcome reconnected =
      Run([&](auto success, auto failure) { director->reconnect(success, failure); });
  EXPECT_EQ(reconnected.successes, 1) << reconnected.error.localizedDescription;
  EXPECT_EQ(reconnected.failures, 0);

  // One removal is enough although the recorder was added twice: the second close leaves the count
  // at 1.
  director->removeConnectionStateDelegate(recorder);
  KickAndWait(witness);
  EXPECT_EQ(recorder->heard.size(), 1u);
  XmppClient::SharedClient()->RemoveConnectionStateHandler(&witness);
}

TEST_F(BXCDirectorTest, FailuresCarryTheirFixedTextsAndTheSessionStaysUsable) {
  const auto director = Create();
  BXCDirector::resetDefaultDirector(director);
  SetService({{"accept", "refuse"}, {"port", "xmpp"}});
  XmppClient::SharedClient()->timeoutSeconds = ScaledSeconds(1);

  const struct {
    const char* text;
    void (BXCDirector::*operation)(BXCSuccessBlock, BXCFailureBlock) const;
  } failures[] = {
      // First, before any connect: on a slow machine the report of a refused
      // connect may come late and end a pending disconnect, rightly, as done.
      {"XMPP disconnect failed", &BXCDirector::disconnect},
      {"XMPP connect failed", &BXCDirector::connect},
      {"XMPP reconnect failed", &BXCDirector::reconnect},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.text);
    const BXCOutcome outcome =
        Run([&](auto success, auto fail) { (director.get()->*failure.operation)(success, fail); });
    EXPECT_EQ(outcome.successes, 0);
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.error, XmppError(failure.text));
  }

  // The same director must connect once the service accepts again; none of the failures may leave
  // it stuck.
  SetService({{"accept", "normal"}, {"port", "xmpp"}});
  EXPECT_EQ(Run([&](auto success, auto fail) { director->connect(success, fail); }).successes, 1);
}

TEST_F(BXCDirectorTest, TheDefaultConnectTimeOutIsThirtySeconds) {
  const auto token = BXCToken::createWithUID("u1", "access-u1", "xmpp-u1", "secret-u1");
  const auto team = BXCTeam::createWithTeamID("t1", "Acme", "acme");
  const auto director =
      BXCDirector::createWithToken(*token, *User("u1"), *team, 0, "1", "dev-1", "APPSTORE");
  EXPECT_EQ(director->connectTimeoutSeconds, 30u);
}

// The app's texts as "<key> <arguments>", so a test can read what was filled in.
class KeyedTexts {
 public:
  // Swaps the lookup for the whole process and keeps the one it replaced; the destructor puts that
  // back even when an assertion leaves the test early. The code under test fills %1 and %2.
  KeyedTexts()
      : previous_(
            BXCSetLocalizedStringLookup([](const std::string& key) { return key + " %1 %2"; })) {}
  ~KeyedTexts() { BXCSetLocalizedStringLookup(previous_); }

 private:
  BXCLocalizedStringLookup previous_;
};

TEST_F(BXCDirectorTest, ADamagedCacheIsToldOnceAndAFullDiskIsNamedWithItsFolder) {
  const KeyedTexts texts;
  const std::string root = FileUtils::SharedFileUtils()->PreferredDocumentPath();
  const std::string folder = root + "/t7/u1";
  std::filesystem::create_directories(folder);
  // 4096 letters Z are not a database. The file must be in place before the director is created,
  // because creation opens the folder of the team and user, here t7/u1.
  std::ofstream(folder + "/Brixo.db", std::ios::binary) << std::string(4096, 'Z');
  const auto token = BXCToken::createWithUID("u1", "access-u1", "xmpp-u1", "secret-u1");
  // Taking the notices empties the list, so the count below covers this director alone.
  BXCLocalFiles::takeSetAsideNotices();
  ASSERT_NE(BXCDirector::createWithToken(*token, *User("u1"),
                                         *BXCTeam::createWithTeamID("t7", "Acme", "acme"), 0, "1",
                                         "dev-1", "APPSTORE"),
            nullptr);
  const std::vector<std::string> notices = BXCLocalFiles::takeSetAsideNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_TRUE(
      std::regex_match(notices[0], std::regex("S_LOCAL_FILE_SET_ASIDE " + folder + "/Brixo\\.db " +
                                              folder + "/Brixo\\.db\\.damaged-[0-9-]+")))
      << notices[0];
  EXPECT_TRUE(BXCLocalFiles::takeSetAsideNotices().empty());

  rlimit previous{};
  getrlimit(RLIMIT_FSIZE, &previous);
  // A write beyond the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored the write fails with an error instead, which serves here as a full disk.
  signal(SIGXFSZ, SIG_IGN);
  rlimit full = previous;
  // Only the soft limit drops to 1024 bytes; the hard limit stays, so an ordinary process may
  // raise it again.
  full.rlim_cur = 1024;
  setrlimit(RLIMIT_FSIZE, &full);
  BXCError failure;
  const auto none = BXCDirector::createWithToken(*token, *User("u1"),
                                                 *BXCTeam::createWithTeamID("t8", "Acme", "acme"),
                                                 0, "1", "dev-1", "APPSTORE", &failure);
  // Restored before the checks, since the limit holds for every file the process writes, test
  // output included.
  setrlimit(RLIMIT_FSIZE, &previous);
  EXPECT_EQ(none, nullptr);
  // %1 becomes the folder and %2 nothing, which leaves the trailing space.
  EXPECT_EQ(failure.localizedDescription, "S_LOCAL_DATA_DISK_FULL " + root + "/t8/u1 ");
}

TEST_F(BXCDirectorTest, AReleasedDirectorHearsNothingAndAReplacedOneFailsWithNotFound) {
  const auto recorder = std::make_shared<StateRecorder>();
  std::weak_ptr<BXCDirector> released;
  {
    const auto first = SignIn("u1");
    first->addConnectionStateDelegate(recorder);
    // The weak pointer does not count as an owner, so it can show whether the director really went
    // away. The installed default still holds it here, until the reset below.
    released = first;
  }
  BXCDirector::resetDefaultDirector(nullptr);
  EXPECT_TRUE(released.expired());
  EXPECT_EQ(Director::DefaultDirector(), nullptr);
  ConnectionWitness witness;
  XmppClient::SharedClient()->AddConnectionStateHandler(&witness);
  KickAndWait(witness);
  EXPECT_TRUE(recorder->heard.empty());
  XmppClient::SharedClient()->RemoveConnectionStateHandler(&witness);

  // The test keeps the first director alive while the second sign-in replaces it as the default;
  // that is the state checked here.
  const auto replaced = SignIn("u1");
  replaced->addConnectionStateDelegate(recorder);
  const auto current = SignIn("u2");
  const auto current_recorder = std::make_shared<StateRecorder>();
  current->addConnectionStateDelegate(current_recorder);

  const BXCOutcome stale =
      Run([&](auto success, auto failure) { replaced->connect(success, failure); });
  EXPECT_EQ(stale.failures, 1);
  EXPECT_EQ(stale.error, kNotFound);
  // The old director must not answer with the values of u2, who is signed in now: it returns null,
  // false or an empty string.
  EXPECT_EQ(replaced->me(), nullptr);
  EXPECT_EQ(replaced->token(), nullptr);
  EXPECT_FALSE(replaced->hasPermission(2));
  EXPECT_EQ(replaced->XMPPHost(), "");
  EXPECT_EQ(current->me()->userID(), "u2");

  XmppClient::SharedClient()->AddConnectionStateHandler(&witness);
  KickAndWait(witness, "u2");
  EXPECT_TRUE(recorder->heard.empty());
  ASSERT_EQ(current_recorder->heard.size(), 1u);
  EXPECT_EQ(current_recorder->heard[0].state, BXCConnectionStateDisconnected);
  XmppClient::SharedClient()->RemoveConnectionStateHandler(&witness);
}

}  // namespace
}  // namespace brixo::test
