/*
 * Runs the sign-in front against a scripted service that speaks HTTP and XMPP. A test scripts
 * replies, starts a flow and runs the main queue until the callbacks have recorded an outcome. It
 * then compares that outcome, the service's event log and the session left behind with what it
 * expects; the log also proves the order of steps across both protocols. The shared auth front and
 * the default director are global state, so tests check which of them a flow installs, keeps or
 * replaces. Flows that must stop early are checked by counting requests that were not sent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cocoa/Authorization/BXCAuth.h"
#include "cocoa/BXCCallManager.h"
#include "cocoa/BXCDirector.h"
#include "cocoa/BXCTeam.h"
#include "cocoa/BXCToken.h"
#include "cocoa/BXCUser.h"
#include "cocoa/Chat/BXCChatManager.h"
#include "cocoa/Chat/BXCMessage.h"
#include "cocoa/Utils/BXCUtils.h"
#include "core/auth/auth.h"
#include "core/channel/channel_manager.h"
#include "core/director/director.h"
#include "core/im/im_manager.h"
#include "core/service/service_manager.h"
#include "core/user/user_manager.h"
#include "core/utils/commons.h"
#include "core/utils/md5.h"
#include "core/xmpp/xmpp_client.h"
#include "support/bxc_stop.h"
#include "tests/cocoa/bxc_session_fixture.h"

namespace brixo::test {
namespace {

constexpr char kLookup[] = "/api/team/lite";
constexpr char kSignIn[] = "/api/user/signin";
constexpr char kMisc[] = "/api/mobile/team/misc";
constexpr char kMissedCount[] = "/api/mobile/call/records/unread/count";
constexpr char kRegister[] = "/api/mobile/device/token/register";
constexpr char kUnregister[] = "/api/mobile/device/token/unregister";
constexpr char kInitPassword[] = "/api/user/password/init";
constexpr char kSignOut[] = "/api/user/signout";

// A token of 32 bytes gets as far as a registration request; the cases with 0 and 31 bytes further
// down are refused before one is sent.
const std::vector<uint8_t> kDeviceToken(32, 0xab);

// What one sign-in reported.
struct SignInOutcome {
  int successes = 0;
  std::vector<BXCAuthError> failures;
  std::vector<std::string> reasons;
  std::shared_ptr<BXCToken> token;
  std::shared_ptr<BXCUser> me;
  std::shared_ptr<BXCDirector> director;
  bool on_main_thread = true;

  // Either kind of callback ends a flow. Counts and lists are kept instead of a flag, so a
  // callback that comes twice shows up in the comparison.
  bool done() const { return successes + static_cast<int>(failures.size()) > 0; }
};

std::string PathOf(const Json& request) {
  const std::string target = json::Text(request, "target");
  // Cuts off the query: "/a?b=1" gives "/a". Without a question mark find returns npos and substr
  // keeps the whole target.
  return target.substr(0, target.find('?'));
}

TestService::Predicate IsRequestTo(const std::string& path) {
  // The path is captured by value, so the predicate may be kept longer than the argument it was
  // made from.
  return [path](const Json& event) {
    return json::Text(event, "event") == "request" && PathOf(event) == path;
  };
}

TestService::Predicate IsSignedInOnXmpp(const std::string& uid) {
  return [uid](const Json& event) {
    // An attempt is not enough: the service must have accepted the login, and for this very user.
    return IsConnection("xmpp", "auth")(event) && json::Text(event, "uid") == uid &&
           json::Bool(event, "ok");
  };
}

template <typename Model, typename Id>
std::set<std::string> IdsOf(const std::vector<std::unique_ptr<Model>>& models, Id id) {
  // Comparing as sets keeps the order in which a cache returns its models out of the expectation.
  std::set<std::string> ids;
  for (const auto& model : models) ids.insert(id(*model));
  return ids;
}

// An auth failure as an error, for the fixture's Run.
BXCAuth::AuthFailureBlock AsError(const BXCFailureBlock& failure) {
  // The auth error number travels in the code field, where the tests read it back as error.code.
  // Domain and text stay empty, so the reason the flow gave is lost on this way and SignIn has to
  // be used to check it.
  return [failure](BXCAuthError error, const BXCError&) { failure(BXCError{"", error, ""}); };
}

// Keeps what a success callback got, then reports it.
template <typename Value, typename Success>
auto Keep(Value* kept, Success success) {
  // The callback holds a bare pointer into the test, so the variable behind it has to live until
  // the request has ended.
  return [kept, success](const Value& value) {
    *kept = value;
    success(value);
  };
}

// Gives each test a service running the auth scenario and a fresh auth front made with fixed
// client data. The front is created after the base fixture is up and dropped before that is torn
// down, so it does not outlive what it talks to.
class BXCAuthTest : public BXCSessionTest {
 protected:
  TestService::Options Options() const override {
    TestService::Options options;
    options.scenario_file = "service/auth_scenario.json";
    return options;
  }

  void SetUp() override {
    BXCSessionTest::SetUp();
    // A failed ASSERT in the base set-up only returns from that function, so it has to be checked
    // here before going on without a service.
    if (HasFatalFailure()) return;
    auth_ = BXCAuth::createWithClientVersion("1", "dev-1", "APPSTORE");
    // Short for the withheld echo, long enough for a disconnect under
    // ThreadSanitizer on a busy machine.
    auth_->connectTimeoutSeconds = ScaledSeconds(3);
  }

  void TearDown() override {
    // Creating the front also made it the shared one. Both this reference and the fixture's own
    // have to go for the front to be released.
    BXCAuth::setSharedAuth(nullptr);
    auth_.reset();
    BXCSessionTest::TearDown();
  }

  static std::shared_ptr<BXCTeam> Acme() { return BXCTeam::teamWithTeamID("t1", "Acme", "acme"); }

  // Flow A as "mira".
  SignInOutcome SignIn(const BXCAuth::DeviceToken& token = std::nullopt,
                       const std::shared_ptr<BXCTeam>& team = Acme()) {
    // The callbacks write to this local by reference, which is why the function waits for a result
    // before it returns.
    SignInOutcome outcome;
    auth_->signInWithUsername(
        "mira", "pw", *team, token,
        [&outcome](std::shared_ptr<BXCToken> http_token, std::shared_ptr<BXCUser> me,
                   std::shared_ptr<BXCDirector> director) {
          ++outcome.successes;
          outcome.token = std::move(http_token);
          outcome.me = std::move(me);
          outcome.director = std::move(director);
          outcome.on_main_thread = outcome.on_main_thread && MainQueue::IsMainThread();
        },
        [&outcome](BXCAuthError error, const BXCError& reason) {
          outcome.failures.push_back(error);
          outcome.reasons.push_back(reason.localizedDescription);
          outcome.on_main_thread = outcome.on_main_thread && MainQueue::IsMainThread();
        });
    EXPECT_TRUE(MainQueue::RunUntil([&] { return outcome.done(); }, kSessionWait));
    // Gives a second, unwanted callback the chance to arrive while the outcome can still record
    // it.
    MainQueue::RunUntilIdle();
    EXPECT_TRUE(outcome.on_main_thread);
    return outcome;
  }

  // The paths of the requests to team and base hosts, in arrival order.
  std::vector<std::string> ApiPaths() {
    std::vector<std::string> paths;
    for (const Json& request : RequestEvents()) {
      // Requests to the box host are left out, so the exact lists the tests compare with do not
      // depend on when such a request is made.
      if (json::Text(request, "host") != kBoxHost) paths.push_back(PathOf(request));
    }
    return paths;
  }

  size_t CountRequests(const std::string& path) {
    // Counts since the start of the test, so a test that looks for new requests takes the number
    // before and after.
    const std::vector<std::string> paths = ApiPaths();
    return static_cast<size_t>(std::count(paths.begin(), paths.end(), path));
  }

  // The position among all events of the first one that matches.
  size_t IndexOf(const TestService::Predicate& predicate) {
    const std::vector<Json> events = service().Events();
    // Without a match this is the number of events, one past the last index. A caller that goes on
    // to read the event must compare the result with the size first.
    return static_cast<size_t>(std::find_if(events.begin(), events.end(), predicate) -
                               events.begin());
  }

  std::shared_ptr<BXCAuth> auth_;
};

class ChannelRecorder : public BXCChatManagerDelegate {
 public:
  void didReceiveChannelMessage(BXCChatManager&, std::shared_ptr<BXCMessage> message) override {
    // Turns false with the first message delivered off the main thread and stays so.
    on_main_thread = on_main_thread && MainQueue::IsMainThread();
    messages.push_back(std::move(message));
  }
  std::vector<std::shared_ptr<BXCMessage>> messages;
  bool on_main_thread = true;
};

TEST_F(BXCAuthTest, LookupThenSignInLeavesAFilledConnectedSessionThatChats) {
  std::shared_ptr<BXCTeam> team;
  ASSERT_EQ(Run<const std::shared_ptr<BXCTeam>&>([&](auto success, auto failure) {
              auth_->getTeamBySubdomain("Acme", Keep(&team, success), AsError(failure));
            }).successes,
            1);
  EXPECT_EQ(team->teamID(), "t1");
  EXPECT_EQ(team->name(), "Acme Inc");
  // The subdomain keeps the capital letter the caller passed in, while the name is the one the
  // service gave for the team.
  EXPECT_EQ(team->subdomain(), "Acme");

  const SignInOutcome outcome = SignIn(std::nullopt, team);
  ASSERT_EQ(outcome.successes, 1);
  ASSERT_NE(outcome.director, nullptr);
  // The director handed to the callback is the installed one, not a second session.
  EXPECT_EQ(outcome.director, BXCDirector::defaultDirector());
  EXPECT_EQ(outcome.token->httpToken(), "access-u1");
  EXPECT_EQ(outcome.me->displayName(), "Mira Okafor");

  // The whole list is compared, so a repeated or additional request fails too. No device token was
  // given, and accordingly no push registration appears.
  EXPECT_EQ(ApiPaths(),
            (std::vector<std::string>{kLookup, kSignIn, kMisc, "/api/team/members/state",
                                      "/api/mobile/user/preference", "/api/mobile/call/duration",
                                      kMissedCount}));
  // XMPP only after the last request; then the own presence, online.
  const size_t xmpp_auth = IndexOf(IsSignedInOnXmpp("u1"));
  EXPECT_LT(IndexOf(IsRequestTo(kMissedCount)), xmpp_auth);
  const size_t presence = IndexOf(IsStanza("presence"));
  // A missing presence would give an index equal to the size, and the lookup below would read past
  // the end.
  ASSERT_LT(presence, service().Events().size());
  EXPECT_LT(xmpp_auth, presence);
  // In XMPP a presence without a type means that the user is available.
  EXPECT_EQ(json::Text(service().Events()[presence], "type"), "");

  const Director* core = Director::DefaultDirector();
  EXPECT_EQ(core->permission(), 16386);
  // The robot is cached beside the four other users, which makes the five that later tests count.
  EXPECT_EQ(IdsOf(core->user_manager()->FetchUsersFromCache(),
                  [](const brixo::User& user) { return user.uid(); }),
            (std::set<std::string>{ROBOT_UID, "u1", "u2", "u3", "u4"}));
  EXPECT_EQ(IdsOf(core->service_manager()->FetchServicesFromCache(),
                  [](const Service& service) { return service.id(); }),
            std::set<std::string>{"s1"});
  EXPECT_EQ(IdsOf(core->channel_manager()->FetchChannelsFromCache(),
                  [](const Channel& channel) { return channel.id(); }),
            std::set<std::string>{"c1"});
  EXPECT_EQ(IdsOf(core->im_manager()->FetchImsFromCache(), [](const IM& im) { return im.id(); }),
            std::set<std::string>{"i1"});
  // The missed-call count came through the session's call front.
  EXPECT_EQ(outcome.director->callManager()->numMissedCall(), 3u);
  const std::shared_ptr<BXCChatManager> chat = outcome.director->chatManager();
  EXPECT_EQ(chat->fetchLastMessageByChannelID("c1")->messageID(), "m1");
  const std::shared_ptr<BXCMessage> voice = chat->fetchLastMessageByChannelID("i1");
  ASSERT_NE(voice, nullptr);
  const std::string voice_path = chat->voiceMessagePathByMessage(*voice);
  // The test asks for the path only, not for a download. The file may still be on its way when the
  // sign-in reports success, so its arrival is polled for.
  EXPECT_TRUE(
      MainQueue::RunUntil([&] { return std::filesystem::exists(voice_path); }, kSessionWait))
      << voice_path;

  // (show 0, total 5) sets the total only; (show 2, total 2) both.
  EXPECT_EQ(chat->numUnreadInChannelFromCache("c1"), 0u);
  EXPECT_EQ(chat->numAllUnreadInChannelFromCache("c1"), 5u);
  EXPECT_EQ(chat->numUnreadInChannelFromCache("i1"), 2u);
  EXPECT_EQ(chat->numAllUnreadInChannelFromCache("i1"), 2u);

  const auto recorder = std::make_shared<ChannelRecorder>();
  chat->addDelegateForChannelMessage(recorder);
  // A message from u2 in channel c1, written out as the stanza u1 would receive, to show that the
  // new session takes incoming traffic and not only start-up data.
  const std::string mention =
      "<message type='groupchat' id='srv-in-1' from='c1@channel.brixo.test/u2' "
      "to='u1@brixo.test' client_message_id='9' client_id='phone'><body>@u1 ready?</body>"
      "<bx_tt>1</bx_tt><bx_sid/><bx_type>1</bx_type><bx_ft>1</bx_ft><bx_client>3</bx_client>"
      "<tstamp>1700000100.750</tstamp></message>";
  ASSERT_EQ(
      json::Int32(service().Command({{"op", "send"}, {"to", "u1"}, {"xml", mention}}), "count"), 1);
  ASSERT_TRUE(MainQueue::RunUntil([&] { return !recorder->messages.empty(); }, kSessionWait));
  EXPECT_TRUE(recorder->on_main_thread);
  EXPECT_EQ(recorder->messages[0]->text(), "@u1 ready?");

  const auto reply = BXCMessage::textMessageWithToChannel("c1", "on it", false);
  std::shared_ptr<BXCMessage> parsed;
  int failures = 0;
  chat->postMessage(
      reply, nullptr, [&parsed](std::shared_ptr<BXCMessage> message) { parsed = message; },
      [&failures](const BXCError&) { ++failures; });
  // Stops on either result, so a failed post is reported at once instead of running into the
  // deadline.
  ASSERT_TRUE(MainQueue::RunUntil([&] { return parsed != nullptr || failures > 0; }, kSessionWait));
  EXPECT_EQ(failures, 0);
  // The state is read from the message that was posted, not from the one handed to the callback.
  EXPECT_EQ(reply->state(), BXCMessageStateNormal);
}

TEST_F(BXCAuthTest, HttpSignInFailuresMakeNoSession) {
  // The expected reasons show how a text is found. A code without a text of its own gives the
  // general one with the number appended, as " 8000"; 404 has its own text; an HTTP error uses the
  // status in place of a code; a connection cut before the reply names the host.
  const struct {
    const char* name;
    Json route;
    BXCAuthError error;
    std::string reason;
  } cases[] = {
      {"wrong password",
       {{"body", {{"code", 8000}}}},
       BXCAuthErrorWrongPassword,
       BXCLocalizedString("S_UNKNOWN_ERROR_CODE") + " 8000"},
      {"no password yet",
       {{"body", {{"code", 201}, {"data", {{"uid", "u3"}, {"token", "access-u3"}}}}}},
       BXCAuthErrorPasswordNotInitialized,
       BXCLocalizedString("S_UNKNOWN_ERROR_CODE") + " 201"},
      {"named code",
       {{"body", {{"code", 404}}}},
       BXCAuthErrorRequestFailed,
       BXCLocalizedString("S_RESTCODE_MSG_NOT_FOUND")},
      {"HTTP error",
       {{"status", 500}, {"raw", "down"}},
       BXCAuthErrorRequestFailed,
       BXCLocalizedString("S_UNKNOWN_ERROR_CODE") + " 500"},
      {"no reply",
       {{"body", {{"code", 200}}}, {"mode", "cut"}},
       BXCAuthErrorRequestFailed,
       BXCFormatLocalizedString("S_CONNECTION_NO_REPLY", {"acme.brixo.test"})},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Route("POST", kSignIn, test.route);
    const SignInOutcome outcome = SignIn();
    EXPECT_EQ(outcome.successes, 0);
    EXPECT_EQ(outcome.failures, std::vector<BXCAuthError>{test.error});
    EXPECT_EQ(outcome.reasons, std::vector<std::string>{test.reason});
    // A session is made only after the HTTP sign-in succeeded, so none of these replies may leave
    // a director behind.
    EXPECT_EQ(BXCDirector::defaultDirector(), nullptr);
  }
  // A subdomain that is no host-name label is not sent.
  const SignInOutcome bad_team = SignIn(std::nullopt, BXCTeam::teamWithTeamID("t1", "", "a b"));
  EXPECT_EQ(bad_team.failures, std::vector<BXCAuthError>{BXCAuthErrorRequestFailed});
  // Five cases give exactly five sign-in requests. That rules out a retry after the cut reply, any
  // start-up request after a failure, and a request for the team "a b".
  EXPECT_EQ(ApiPaths(), std::vector<std::string>(std::size(cases), kSignIn));
}

// A failure once the session exists ends the flow with one number; the
// session and what was written stay.
struct LaterFailure {
  const char* name;
  std::vector<std::pair<std::string, std::string>> refused;  // method, path
  // Null leaves the service as the scenario set it up.
  Json service_settings;
  BXCAuth::DeviceToken token;
  BXCAuthError error;
  // How many push registrations must have reached the service: 0 when the flow ended before that
  // step or the token was refused without sending it.
  size_t push_requests;
  // Whether the start-up data had been stored by the time of the failure. When false, the caches
  // are not looked at.
  bool caches_filled;
};

class BXCAuthLaterFailureTest : public BXCAuthTest,
                                public testing::WithParamInterface<LaterFailure> {};

TEST_P(BXCAuthLaterFailureTest, EndsWithOneNumberAndKeepsTheSession) {
  const LaterFailure& test = GetParam();
  // Refusals are scripted before the sign-in starts, because the flow runs through its requests
  // without a pause in which a test could step in.
  for (const auto& [method, path] : test.refused) Reply(method, path, {{"code", 1005}});
  if (!test.service_settings.is_null()) SetService(test.service_settings);

  const SignInOutcome outcome = SignIn(test.token);
  EXPECT_EQ(outcome.successes, 0);
  EXPECT_EQ(outcome.failures, std::vector<BXCAuthError>{test.error});
  const std::shared_ptr<BXCDirector> director = BXCDirector::defaultDirector();
  // Unlike a failed HTTP sign-in, a later failure keeps the session, and the checks below need it.
  ASSERT_NE(director, nullptr);
  EXPECT_EQ(CountRequests(kRegister), test.push_requests);
  if (test.caches_filled) {
    EXPECT_EQ(Director::DefaultDirector()->user_manager()->FetchUsersFromCache().size(), 5u);
    EXPECT_EQ(director->chatManager()->numAllUnreadInChannelFromCache("c1"), 5u);
  }
  // Only the withheld presence echo lets the flow get as far as XMPP: the connection is up, yet
  // the sign-in fails for want of the echo. In the other cases the flow ended earlier, so not even
  // an opened connection may be in the log.
  if (test.error == BXCAuthErrorConnectFailed) {
    EXPECT_EQ(XmppClient::SharedClient()->state(), XmppClient::kConnected);
  } else {
    EXPECT_FALSE(service().TakeEvent(IsConnection("xmpp", "open")).has_value());
  }
}

// The cases follow the order of the flow: start-up data, missed-call count, push registration,
// then the XMPP connection. Refusing the missed-call count leaves the caches filled but the token
// unregistered, as that request comes between the two. An empty token is not the same as none:
// without a token the registration is skipped and the sign-in goes on, while an empty one makes it
// fail.
INSTANTIATE_TEST_SUITE_P(Cases, BXCAuthLaterFailureTest,
                         testing::Values(LaterFailure{"StartUpData",
                                                      {{"GET", kMisc}},
                                                      nullptr,
                                                      kDeviceToken,
                                                      BXCAuthErrorInitDataFailed,
                                                      0,
                                                      false},
                                         LaterFailure{"MissedCallsLast",
                                                      {{"GET", kMissedCount}},
                                                      nullptr,
                                                      kDeviceToken,
                                                      BXCAuthErrorInitDataFailed,
                                                      0,
                                                      true},
                                         LaterFailure{"RefusedToken",
                                                      {{"PUT", kRegister}},
                                                      nullptr,
                                                      kDeviceToken,
                                                      BXCAuthErrorRegisterPushFailed,
                                                      1,
                                                      true},
                                         LaterFailure{"EmptyToken",
                                                      {},
                                                      nullptr,
                                                      std::vector<uint8_t>{},
                                                      BXCAuthErrorRegisterPushFailed,
                                                      0,
                                                      true},
                                         LaterFailure{"ShortToken",
                                                      {},
                                                      nullptr,
                                                      std::vector<uint8_t>(31, 1),
                                                      BXCAuthErrorRegisterPushFailed,
                                                      0,
                                                      true},
                                         LaterFailure{"PresenceEchoWithheld",
                                                      {},
                                                      Json{{"presence", "drop_own"}},
                                                      kDeviceToken,
                                                      BXCAuthErrorConnectFailed,
                                                      1,
                                                      true}),
                         [](const testing::TestParamInfo<LaterFailure>& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so a new case must not be named with spaces.
                           return info.param.name;
                         });

TEST_F(BXCAuthTest, TeamLookupFailures) {
  // The last four names cannot be a host-name label and are turned down without a request. Here
  // that counts as a team that does not exist, whereas signing in to such a team reports a failed
  // request.
  const struct {
    const char* subdomain;
    BXCAuthError error;
    bool sent;
  } cases[] = {
      {"gone", BXCAuthErrorTeamNotExist, true},     // reply code 404
      {"nope", BXCAuthErrorTeamNotExist, true},     // bare HTTP 404
      {"broken", BXCAuthErrorRequestFailed, true},  // reply cut short
      {"evil.example/x", BXCAuthErrorTeamNotExist, false},
      {"a b", BXCAuthErrorTeamNotExist, false},
      {"x@y", BXCAuthErrorTeamNotExist, false},
      {"-a", BXCAuthErrorTeamNotExist, false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.subdomain);
    // The log grows over the loop, so each case is measured against the count before it: one more
    // request when the name was sent, none otherwise.
    const size_t before = RequestEvents().size();
    const BXCOutcome outcome = Run<std::shared_ptr<BXCTeam>>([&](auto success, auto failure) {
      auth_->getTeamBySubdomain(test.subdomain, success, AsError(failure));
    });
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.error.code, test.error);
    EXPECT_EQ(RequestEvents().size(), before + (test.sent ? 1 : 0));
  }
}

TEST_F(BXCAuthTest, FirstPasswordGoesToTheTeamOfThe201ReplySignedWithItsToken) {
  // With code 201 the reply still carries a token and a secret. The front keeps them for setting
  // the first password, although no session is made.
  Reply(
      "POST", kSignIn,
      {{"code", 201},
       {"data",
        {{"uid", "u3"}, {"token", "access-u3"}, {"imToken", "xmpp-u3"}, {"secret", "secret-u3"}}}});
  ASSERT_EQ(SignIn().failures, std::vector<BXCAuthError>{BXCAuthErrorPasswordNotInitialized});

  const auto set_password = [this] {
    return Run(
        [&](auto success, auto failure) { auth_->initializePassword("s3cret", success, failure); });
  };
  EXPECT_EQ(set_password().successes, 1);
  const Json request = RequestEvent("PUT", kInitPassword);
  EXPECT_EQ(json::Text(request, "host"), kTeamHost);
  // The body is compared as raw text, space after the colon included. The password goes out as its
  // MD5 hex digest and not in the clear.
  EXPECT_EQ(json::Text(request, "body"), "{\"password\": \"" + Md5Hex("s3cret") + "\"}");
  // The service's verdict on the signature, for a request made while there is no session that
  // could have signed it.
  EXPECT_TRUE(json::Bool(request, "signature_ok"));
  // The header values come as a list, so a header sent twice would fail as well as a wrong token.
  EXPECT_EQ(HeaderValues(request, "access-token"), std::vector<std::string>{"access-u3"});
  EXPECT_EQ(BXCDirector::defaultDirector(), nullptr);

  // Used up: without a session there is nothing to sign with.
  EXPECT_EQ(set_password().error, BXCErrorFromUnknownCode(8013));
  // Still the one request from before: the second call failed in the front itself.
  EXPECT_EQ(CountRequests(kInitPassword), 1u);

  // A 404 reply has a text of its own, while a lost reply ends in the same error 8013 as a call
  // with nothing to sign with.
  const struct {
    const char* name;
    Json route;
    BXCError error;
  } failures[] = {
      {"404",
       {{"body", {{"code", 404}}}},
       {"NSOSStatusErrorDomain", 404, BXCLocalizedString("S_CHECK_TEAM_ERROR_404")}},
      {"no reply", {{"body", {{"code", 200}}}, {"mode", "cut"}}, BXCErrorFromUnknownCode(8013)},
  };
  for (const auto& test : failures) {
    SCOPED_TRACE(test.name);
    Route("PUT", kInitPassword, test.route);
    // Each round begins with a sign-in answered by 201, which hands the front a fresh token to
    // sign the password request with.
    ASSERT_EQ(SignIn().failures, std::vector<BXCAuthError>{BXCAuthErrorPasswordNotInitialized});
    const BXCOutcome outcome = set_password();
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.error, test.error);
  }

  // The next sign-in drops what a 201 left, whatever its outcome.
  ASSERT_EQ(SignIn().failures, std::vector<BXCAuthError>{BXCAuthErrorPasswordNotInitialized});
  Reply("POST", kSignIn, {{"code", 8000}});
  ASSERT_EQ(SignIn().failures, std::vector<BXCAuthError>{BXCAuthErrorWrongPassword});
  // Taken after the failed sign-in, so an unchanged count shows that the token of the earlier 201
  // was no longer used.
  const size_t sent = CountRequests(kInitPassword);
  EXPECT_EQ(set_password().error, BXCErrorFromUnknownCode(8013));
  EXPECT_EQ(CountRequests(kInitPassword), sent);
}

TEST_F(BXCAuthTest, ClientVersionAndSignUpOperationsReadTheirReplies) {
  // The type is reported in two ways, as a flag for zero and as a number, so both a zero and a
  // non-zero value are tried.
  const struct {
    int type;
    bool type_is_zero;
    double number;
  } versions[] = {{1, false, 1.0}, {0, true, 0.0}};
  for (const auto& test : versions) {
    SCOPED_TRACE(test.type);
    // The route is marked unsigned, as no session has been made in this test.
    Route("GET", "/api/mobile/version/check",
          {{"unsigned", true},
           {"body",
            {{"code", 200},
             {"data",
              {{"version_code", 7},
               {"version_name", "1.7"},
               {"desc", "Faster"},
               {"type", test.type},
               {"path", "https://brixo.test/dl"}}}}}});
    BXCClientVersion version;
    EXPECT_EQ(Run<const BXCClientVersion&>([&](auto success, auto failure) {
                auth_->getClientVersion(Keep(&version, success), failure);
              }).successes,
              1);
    EXPECT_EQ(version.versionCode, 7);
    EXPECT_EQ(version.versionName, "1.7");
    EXPECT_EQ(version.desc, "Faster");
    EXPECT_EQ(version.typeIsZero, test.type_is_zero);
    EXPECT_EQ(version.type, test.number);
    EXPECT_EQ(version.path, "https://brixo.test/dl");
  }

  for (const bool taken : {true, false}) {
    Route("GET", "/api/team/domain/check",
          {{"unsigned", true}, {"body", {{"code", 200}, {"data", taken}}}});
    // Starts as the opposite of the expected answer, so a callback that never ran cannot pass for
    // a correct result.
    bool exists = !taken;
    Run<const bool&>([&](auto success, auto failure) {
      auth_->checkDomainIsExist("newco", Keep(&exists, success), failure);
    });
    EXPECT_EQ(exists, taken);
  }

  // The routes for these steps are not scripted in the test, so their replies come from the
  // scenario file.
  EXPECT_EQ(Run([&](auto success, auto failure) {
              auth_->sendSMSSecurityCodeByMobileNum("+4915112345678", 1, success, failure);
            }).successes,
            1);
  // The steps form a chain: the token from applying is used to look up the mobile number and then
  // to create the team. An empty token from the first step would spoil both.
  std::string signup_token, mobile;
  Run<const std::string&>([&](auto success, auto failure) {
    auth_->applySignupByMobile("+4915112345678", "4711", Keep(&signup_token, success), failure);
  });
  EXPECT_EQ(signup_token, "signup-7");
  Run<const std::string&>([&](auto success, auto failure) {
    auth_->getMobileNumberByToken(signup_token, Keep(&mobile, success), failure);
  });
  EXPECT_EQ(mobile, "+4915112345678");
  std::shared_ptr<BXCTeam> team;
  Run<const std::shared_ptr<BXCTeam>&>([&](auto success, auto failure) {
    auth_->creatTeamWithDomain("newco", "owner", "pw", "NewCo", signup_token, Keep(&team, success),
                               failure);
  });
  // Ends the test if the team was not created, before the pointer is used.
  ASSERT_NE(team, nullptr);
  EXPECT_EQ(team->teamID(), "t9");
  EXPECT_EQ(team->subdomain(), "newco");
  EXPECT_EQ(team->name(), "NewCo");
}

// Takes sign-out through its three steps, push unregistration, XMPP disconnect and HTTP sign-out,
// failing each in turn before a run that succeeds. The rounds share one session, so each starts
// from the state the one before left.
TEST_F(BXCAuthTest, SignOutUnregistersDisconnectsThenSignsOutOverHttp) {
  const std::shared_ptr<BXCDirector> session = SignIn().director;
  ASSERT_NE(session, nullptr);
  const auto sign_out = [this](const BXCAuth::DeviceToken& token) {
    return Run([&](auto success, auto failure) {
      auth_->logoutWithOptionalRemoteNotificationToken(token, success, AsError(failure));
    });
  };

  Reply("PUT", kUnregister, {{"code", 1005}});
  // The first step failed, so the flow stopped there and the connection is still up.
  EXPECT_EQ(sign_out(kDeviceToken).error.code, BXCAuthErrorUnregisterPushFailed);
  EXPECT_EQ(XmppClient::SharedClient()->state(), XmppClient::kConnected);

  Route("POST", kSignOut, {{"status", 500}, {"raw", "down"}});
  // Without a token the first step is skipped. The disconnect goes through and only the HTTP
  // request fails, which leaves the session offline for the next round.
  EXPECT_EQ(sign_out(std::nullopt).error.code, BXCAuthErrorRequestFailed);
  EXPECT_TRUE(service().WaitEvent(IsConnection("xmpp", "closed")).has_value());

  // Already disconnected: the disconnect fails and nothing is sent.
  const size_t sign_outs = CountRequests(kSignOut);
  EXPECT_EQ(sign_out(std::nullopt).error.code, BXCAuthErrorConnectFailed);
  EXPECT_EQ(CountRequests(kSignOut), sign_outs);

  // The earlier rounds closed the connection, and sign-out fails on a closed one, so the session
  // is connected again first.
  ASSERT_EQ(Run([&](auto success, auto failure) { session->connect(success, failure); }).successes,
            1);
  // Puts good replies in place of the two failures scripted above; they would otherwise still
  // apply.
  Reply("PUT", kUnregister, {{"code", 200}});
  Route("POST", kSignOut, {{"status", 200}, {"raw", R"({"code": 200})"}});
  EXPECT_EQ(sign_out(kDeviceToken).successes, 1);
  const std::vector<std::string> paths = ApiPaths();
  // Only the last two paths belong to this round, as the earlier rounds left requests of their own
  // in the log.
  EXPECT_EQ(std::vector<std::string>(paths.end() - 2, paths.end()),
            (std::vector<std::string>{kUnregister, kSignOut}));
  // The connection closed before the HTTP sign-out came.
  const std::vector<Json> events = service().Events();
  const auto last = [&events](const TestService::Predicate& predicate) {
    // Gives the distance from the end of the log to the latest match, so the larger number is the
    // earlier event. In a log of 50, a close at index 40 gives 9 and a sign-out at 45 gives 4.
    return std::find_if(events.rbegin(), events.rend(), predicate) - events.rbegin();
  };
  EXPECT_GT(last(IsConnection("xmpp", "closed")), last(IsRequestTo(kSignOut)));
  // Signing out ends the connection but leaves the director installed.
  EXPECT_EQ(BXCDirector::defaultDirector(), session);
}

TEST_F(BXCAuthTest, SharedFrontKeepsItsCoreFrontUntilAnotherReplacesIt) {
  Auth* const first_core = Auth::SharedAuth();
  ASSERT_NE(first_core, nullptr);
  // Setting the front that is already shared must change nothing; in particular its core front may
  // not be made anew.
  BXCAuth::setSharedAuth(BXCAuth::sharedAuth());
  EXPECT_EQ(Auth::SharedAuth(), first_core);

  std::weak_ptr<BXCAuth> first = auth_;
  // The new front is created and made the shared one before the assignment lets go of the old one.
  // The end of the old front must therefore leave the new shared core front alone.
  auth_ = BXCAuth::createWithClientVersion("2", "dev-2", "WEB");
  Auth* const second_core = Auth::SharedAuth();
  EXPECT_NE(second_core, first_core);
  // Nothing but the fixture and the shared slot held the first front, so replacing it in both
  // places releases it.
  EXPECT_TRUE(first.expired());
  EXPECT_EQ(Auth::SharedAuth(), second_core);
  EXPECT_EQ(BXCAuth::sharedAuth(), auth_);
  EXPECT_EQ(auth_->clientVersion(), "2");

  BXCAuth::setSharedAuth(nullptr);
  EXPECT_FALSE(BXCAuth::isInited());
  // Turns a stop into an exception while it is in scope, so the test can catch it and go on.
  const ScopedStopThrows stops;
  try {
    // Asking for the shared front when there is none is a stop and not a null result; isInited is
    // the way to find out beforehand.
    BXCAuth::sharedAuth();
    ADD_FAILURE() << "no stop";
  } catch (const BXCStopped& stopped) {
    EXPECT_STREQ(stopped.what(), "sharedInstance != nullptr");
  }
}

TEST_F(BXCAuthTest, AnIllFormedByteInOneStartUpMessageStillSignsIn) {
  Json misc;
  // Takes the start-up reply from the scenario, so that the damaged byte is the only difference
  // from the sign-in that works.
  for (const Json& route : json::Array(service().scenario(), "routes")) {
    if (json::Text(route, "path") == kMisc) misc = route["body"];
  }
  Json& message = misc["data"]["messages"][0]["messages"][0];
  // Makes sure the edit hits the message that the first test found as the last one of channel c1,
  // since that is the one read back below.
  ASSERT_EQ(json::Text(message, "_id"), "m1");
  // U+00FF goes out as the single byte 0xFF.
  message["body"]["content"] = "hel\u00fflo";
  ASSERT_TRUE(json::Bool(
      service().Command(
          {{"op", "route"}, {"method", "GET"}, {"path", kMisc}, {"raw_latin1", misc.dump()}}),
      "ok"));

  const SignInOutcome outcome = SignIn();
  ASSERT_EQ(outcome.successes, 1);
  const std::shared_ptr<BXCChatManager> chat = outcome.director->chatManager();
  const std::shared_ptr<BXCMessage> damaged = chat->fetchLastMessageByChannelID("c1");
  ASSERT_NE(damaged, nullptr);
  // The one bad byte becomes one replacement character, and the text on both sides of it is kept.
  EXPECT_EQ(damaged->text(), "hel\uFFFDlo");
  // The damage stays within its message: the other conversation of the same reply was loaded too.
  EXPECT_NE(chat->fetchLastMessageByChannelID("i1"), nullptr);
}

TEST_F(BXCAuthTest, FlowBSignsTheInstalledSessionInThenLoadsTheStartUpData) {
  // This flow does not make a session but fills one that exists, so it has to be created and
  // installed before the call.
  const std::shared_ptr<BXCDirector> session = Create("u1");
  BXCDirector::resetDefaultDirector(session);
  session->resetManagers();

  // The three callbacks write to one list, which shows their order as well as a step reported
  // twice.
  std::vector<std::string> steps;
  auth_->signInWithUsername(
      "mira", "pw", *Acme(), std::nullopt, [&] { steps.push_back("connected"); },
      [&] { steps.push_back("data"); },
      [&](BXCAuthError error, const BXCError&) {
        steps.push_back("failure " + std::to_string(error));
      });
  ASSERT_TRUE(MainQueue::RunUntil([&] { return steps.size() == 2; }, kSessionWait));
  // Lets a third, unexpected report arrive before the list is compared.
  MainQueue::RunUntilIdle();
  EXPECT_EQ(steps, (std::vector<std::string>{"connected", "data"}));
  EXPECT_EQ(BXCDirector::defaultDirector(), session);
  EXPECT_EQ(session->me()->displayName(), "Mira Okafor");
  EXPECT_EQ(session->token()->httpToken(), "access-u1");
  // The order differs from the other flow: here the XMPP login comes before the start-up requests,
  // not after them.
  EXPECT_LT(IndexOf(IsRequestTo(kSignIn)), IndexOf(IsSignedInOnXmpp("u1")));
  EXPECT_LT(IndexOf(IsSignedInOnXmpp("u1")), IndexOf(IsRequestTo(kMisc)));
  EXPECT_EQ(Director::DefaultDirector()->user_manager()->FetchUsersFromCache().size(), 5u);
}

TEST_F(BXCAuthTest, AFrontReleasedDuringTheFlowEndsItSilently) {
  // The service holds its reply back until it is told to release it, which keeps the flow waiting
  // while the front goes away.
  Route("POST", kSignIn, {{"hold", true}});
  int callbacks = 0;
  auth_->signInWithUsername(
      "mira", "pw", *Acme(), std::nullopt,
      [&](std::shared_ptr<BXCToken>, std::shared_ptr<BXCUser>, std::shared_ptr<BXCDirector>) {
        ++callbacks;
      },
      [&](BXCAuthError, const BXCError&) { ++callbacks; });
  // The request must have arrived first; otherwise the front could be gone before there was a flow
  // to interrupt.
  ASSERT_TRUE(service().WaitEvent(IsRequestTo(kSignIn)).has_value());
  BXCAuth::setSharedAuth(nullptr);
  auth_.reset();
  ASSERT_TRUE(json::Bool(
      service().Command({{"op", "release"}, {"method", "POST"}, {"path", kSignIn}}), "ok"));
  // A later request on another front completes after the released reply.
  const auto other = BXCAuth::createWithClientVersion("1", "dev-1", "APPSTORE");
  EXPECT_EQ(Run<std::shared_ptr<BXCTeam>>([&](auto success, auto failure) {
              other->getTeamBySubdomain("acme", success, AsError(failure));
            }).successes,
            1);
  // Neither success nor failure may be reported, even though the held reply was a good one.
  EXPECT_EQ(callbacks, 0);
  EXPECT_EQ(BXCDirector::defaultDirector(), nullptr);
  // The released reply must not carry the flow on to the start-up data either.
  EXPECT_EQ(CountRequests(kMisc), 0u);
}

}  // namespace
}  // namespace brixo::test
