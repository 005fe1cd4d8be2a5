/*
 * Checks the free functions that build addresses, errors, digests, passwords and the sign-in
 * assertion. Address functions draw on the service settings and, for file pages, on the team of
 * the current core session, which a test installs through SignIn and the fixture resets
 * afterwards. Error texts pass through a process-wide lookup; tests that swap it put the previous
 * one back. The random functions are sampled many times, and the assertion test goes through no
 * session, a core session and a full one in turn.
 */
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>

#include "cocoa/BXCDirector.h"
#include "cocoa/BXCTeam.h"
#include "cocoa/BXCToken.h"
#include "cocoa/BXCUser.h"
#include "cocoa/Utils/BXCUtils.h"
#include "core/director/director.h"
#include "core/network/tls_refusal.h"
#include "core/xmpp/xmpp_client.h"
#include "support/bxc_stop.h"
#include "support/check_capture.h"
#include "support/test_director.h"
#include "support/test_environment.h"

namespace brixo::test {
namespace {

constexpr char kBox[] = "https://box.brixo.test";
constexpr char kTeamBase[] = "https://acme.brixo.test";

class BXCUtilsTest : public testing::Test {
 protected:
  void TearDown() override { Director::ResetDefaultDirector(nullptr); }

  // Installs a core session in a fresh folder. It creates no BXCDirector, a difference the team
  // assertion test relies on.
  static void SignIn() { InstallTestDirector(MakeTempDir("bxc_utils")); }
};

TEST_F(BXCUtilsTest, AddressesOfFilesThumbnailsAndPages) {
  SignIn();
  const std::string box = kBox;
  const std::string base = kTeamBase;
  // With a stored thumbnail name, the part up to the last underscore and the extension after the
  // last dot are kept and the size between them is replaced: "a_b_c_1x1.tar.gz" at 99.9 by 10.5
  // gives "a_b_c_99x10.gz". Sides are truncated and raised to at least 10, so 4, NaN and 1e300 all
  // come out as 10. A name without an extension gives an empty string. BXCThumbURLWithSize has no
  // such minimum and keeps 4x4. Chat pages exist for the IM and channel types; None and the
  // undefined 3 give an empty string.
  const struct {
    std::string actual;
    std::string expected;
  } cases[] = {
      {BXCThumbURLWithThumb("3f2a_200x200.png", 64, 48), box + "/thumb/3f2a_64x48.png"},
      {BXCThumbURLWithThumb("3f2a_200x200.png", 4, 4), box + "/thumb/3f2a_10x10.png"},
      {BXCThumbURLWithThumb("a_b_c_1x1.tar.gz", 99.9, 10.5), box + "/thumb/a_b_c_99x10.gz"},
      {BXCThumbURLWithThumb("noprefix.png", 20, 20), box + "/thumb/20x20.png"},
      {BXCThumbURLWithThumb("p_1x1.png", std::numeric_limits<double>::quiet_NaN(), 1e300),
       box + "/thumb/p_10x10.png"},
      {BXCThumbURLWithThumb("", 64, 48), ""},
      {BXCThumbURLWithThumb("abc", 64, 48), ""},
      {BXCThumbURLWithThumb("___", 64, 48), ""},
      {BXCThumbURLWithThumb("...", 64, 48), ""},
      {BXCThumbURLWithThumb("a_b", 64, 48), ""},
      {BXCThumbURLWithSize("p", "png", 120.9, 80.2), box + "/thumb/p_120x80.png"},
      {BXCThumbURLWithSize("p", "png", 4, 4), box + "/thumb/p_4x4.png"},
      {BXCImageURLWithPath("e/1", "jpg"), box + "/e/1.jpg"},
      {BXCEntityDownloadURLWithPath("entities/e1"), box + "/entities/e1"},
      {BXCEntityURLWithEntityID("e"), base + "/files/e"},
      {BXCEntityURLInChatWithEntityID("e", BXCChannelTypeIM, "c"), base + "/chats/c/files/e"},
      {BXCEntityURLInChatWithEntityID("e", BXCChannelTypeChannel, "c"),
       base + "/channels/c/files/e"},
      {BXCEntityURLInChatWithEntityID("e", BXCChannelTypeNone, "c"), ""},
      {BXCEntityURLInChatWithEntityID("e", BXCChannelType{3}, "c"), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST_F(BXCUtilsTest, OutsideIdsInFilePagesStayOnePathSegment) {
  SignIn();
  const std::string base = kTeamBase;
  // An id becomes one escaped segment, so a slash in it cannot add a path level and "?" or "#"
  // cannot start a query or fragment. Dots are escaped when the whole id is "." or "..", which
  // would otherwise be read as path steps; "a..b" keeps its dots.
  const struct {
    std::string actual;
    std::string expected;
  } cases[] = {
      {BXCEntityURLWithEntityID("e1"), base + "/files/e1"},
      {BXCEntityURLWithEntityID("a/b"), base + "/files/a%2Fb"},
      {BXCEntityURLWithEntityID(".."), base + "/files/%2E%2E"},
      {BXCEntityURLWithEntityID("."), base + "/files/%2E"},
      {BXCEntityURLWithEntityID("?x=1#y"), base + "/files/%3Fx%3D1%23y"},
      {BXCEntityURLWithEntityID("a..b"), base + "/files/a..b"},
      {BXCEntityURLInChatWithEntityID("..", BXCChannelTypeChannel, "c/1"),
       base + "/channels/c%2F1/files/%2E%2E"},
      {BXCEntityURLInChatWithEntityID("e1", BXCChannelTypeIM, ".."),
       base + "/chats/%2E%2E/files/e1"},
      {BXCEntityURLInChatWithEntityID("a b", BXCChannelTypeIM, "s7"),
       base + "/chats/s7/files/a%20b"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST_F(BXCUtilsTest, PagesWithoutATeamAreEmpty) {
  // No SignIn here, so there is no team address to build on; the result is an empty string instead
  // of a partial address.
  EXPECT_EQ(BXCEntityURLWithEntityID("e"), "");
  EXPECT_EQ(BXCEntityURLInChatWithEntityID("e", BXCChannelTypeChannel, "c"), "");
}

TEST_F(BXCUtilsTest, HostsAndAddressesFollowTheServiceSettings) {
  EXPECT_EQ(BXC_BETA_XMPP_DOMAIN(), "brixo.test");
  EXPECT_EQ(BXC_BETA_XMPP_CHANNEL_DOMAIN(), "channel.brixo.test");
  EXPECT_EQ(BXC_BETA_XMPP_HOST(), "x3.brixo.test");
  EXPECT_EQ(BXC_BETA_BOX_URL(), kBox);
  EXPECT_EQ(BXC_UPLOAD_IMAGE_URL(), std::string(kBox) + "/upload");
  EXPECT_EQ(BXC_UPLOAD_AUDIO_URL(), std::string(kBox) + "/upload/auto");
  EXPECT_EQ(BXC_USER_AVATAR_URL(), "https://static.brixo.example/bxavatar");
  EXPECT_EQ(BXC_SERVICE_AVATAR_URL(), "https://static.brixo.example/bxstatic");
  EXPECT_EQ(BXCJIDUsernameFromUID("u1"), "u1@brixo.test");
  EXPECT_EQ(BXCJIDUsernameFromChannelID("c1"), "c1@channel.brixo.test");

  std::set<std::string> hosts;
  // If the three hosts are drawn evenly, the chance that one is missing after 200 draws is below 1
  // in 10^34, so the exact comparison is in practice stable.
  for (int i = 0; i < 200; ++i) hosts.insert(BXCRandomXMPPHostName());
  EXPECT_EQ(hosts, (std::set<std::string>{"x1.brixo.test", "x2.brixo.test", "x3.brixo.test"}));
}

// Every code a failure can come with reaches the user as words of its own:
// the service's named codes, no reply, each refused secure connection and
// refused sign-in (with the server it names), and any other code as the
// service's, with its number.
TEST_F(BXCUtilsTest, EveryCodeTheAppCanMeetHasAText) {
  const BXCLocalizedStringLookup previous =
      BXCSetLocalizedStringLookup([](const std::string& key) { return "<" + key + ":%1>"; });
  const struct {
    long long code;
    std::string text;
  } cases[] = {
      {-1, "<S_CONNECTION_NO_REPLY:h.example>"},      {-11, "<S_TLS_UNTRUSTED_ISSUER:h.example>"},
      {-12, "<S_TLS_WRONG_NAME:h.example>"},          {-13, "<S_TLS_EXPIRED:h.example>"},
      {-14, "<S_TLS_CA_FILE_UNREADABLE:h.example>"},  {-15, "<S_TLS_FAILED:h.example>"},
      {-28, "<S_XMPP_SIGN_IN_REFUSED:h.example>"},    {-29, "<S_XMPP_FOREIGN_ADDRESS:h.example>"},
      {-30, "<S_XMPP_SIGN_IN_TOO_COSTLY:h.example>"}, {0, "<S_UNKNOWN_ERROR_CODE:%1> 0"},
      {500, "<S_UNKNOWN_ERROR_CODE:%1> 500"},         {8013, "<S_UNKNOWN_ERROR_CODE:%1> 8013"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const BXCError error = BXCErrorFromCode(c.code, "h.example");
    EXPECT_EQ(error.code, c.code);
    EXPECT_EQ(error.localizedDescription, c.text);
  }
  // The refusals as the core numbers them, so that none falls to the service's text.
  for (const brixo::TlsRefusal refusal :
       {brixo::TlsRefusal::kUntrustedIssuer, brixo::TlsRefusal::kWrongName,
        brixo::TlsRefusal::kExpired, brixo::TlsRefusal::kCaFileUnreadable,
        brixo::TlsRefusal::kFailed}) {
    // Looks for the absence of the fallback key rather than for a given text, so the check holds
    // whatever number the core assigns.
    EXPECT_EQ(BXCErrorFromCode(brixo::TlsRefusalCode(refusal), "h")
                  .localizedDescription.find("S_UNKNOWN_ERROR_CODE"),
              std::string::npos);
  }
  // So are the sign-in's own refusals.
  for (const brixo::XmppAuthResult result :
       {brixo::XmppAuthResult::kAuthenticationFailed, brixo::XmppAuthResult::kForeignAddress,
        brixo::XmppAuthResult::kIterationCountRefused}) {
    EXPECT_EQ(BXCErrorFromCode(brixo::XmppAuthResultCode(result), "h")
                  .localizedDescription.find("S_UNKNOWN_ERROR_CODE"),
              std::string::npos);
  }
  BXCSetLocalizedStringLookup(previous);
}

TEST_F(BXCUtilsTest, ErrorsAndTexts) {
  EXPECT_EQ(BXCErrorWithNSString("x"), (BXCError{"NSOSStatusErrorDomain", 200, "x"}));
  // With no lookup installed the key itself is the text, followed by the number.
  EXPECT_EQ(BXCErrorFromUnknownCode(8013),
            (BXCError{"NSOSStatusErrorDomain", 8013, "S_UNKNOWN_ERROR_CODE 8013"}));
  // The REST code picks the text, while the error's own code is 200.
  EXPECT_EQ(BXCRestErrorWithBXCHTTPRestCode(BXCHTTPRestCodeNotFound),
            (BXCError{"NSOSStatusErrorDomain", 200, "S_RESTCODE_MSG_NOT_FOUND"}));
  EXPECT_EQ(NSStringFromBXCHTTPRestCode(BXCHTTPRestCode{1005}), "S_RESTCODE_MSG_PERMISSON_DENIED");
  EXPECT_EQ(NSStringFromBXCHTTPRestCode(BXCHTTPRestCode{2000}),
            "S_RESTCODE_MSG_SECURITY_GET_ERROR");
  // A code outside the known set still yields a key of its own instead of an empty string.
  EXPECT_EQ(NSStringFromBXCHTTPRestCode(BXCHTTPRestCode{8013}), "S_RESTCODE_MSG_UNKNOWN_CODE");

  const BXCLocalizedStringLookup previous = BXCSetLocalizedStringLookup(
      [](const std::string& key) { return key == "S_UNKNOWN_ERROR_CODE" ? "Unknown error" : key; });
  EXPECT_EQ(BXCErrorFromUnknownCode(-3).localizedDescription, "Unknown error -3");
  BXCSetLocalizedStringLookup(previous);

  const struct {
    uint64_t type;
    // Empty for type 4, the first number past the known methods.
    std::optional<std::string> name;
  } methods[] = {{0, "GET"}, {1, "POST"}, {2, "PUT"}, {3, "DELETE"}, {4, std::nullopt}};
  for (const auto& m : methods) {
    EXPECT_EQ(NSStringFromBXCHTTPMethodType(BXCHTTPMethodType{m.type}), m.name) << m.type;
  }
}

TEST_F(BXCUtilsTest, CoreCompletionCallsExactlyOneBlock) {
  int successes = 0;
  std::vector<BXCError> failures;
  const auto completion = BXCCoreCompletion(
      [&successes] { ++successes; }, [&failures](const BXCError& e) { failures.push_back(e); });
  // The flag decides which block runs. The text goes to the failure block and is dropped on
  // success, so these two calls leave one success and one failure.
  completion(true, "");
  completion(false, "NOT_FOUND");
  EXPECT_EQ(successes, 1);
  EXPECT_EQ(failures, (std::vector<BXCError>{BXCErrorWithNSString("NOT_FOUND")}));
  // Either block may be null; the outcome is then dropped without a call.
  BXCCoreCompletion(nullptr, nullptr)(false, "nobody listens");
}

TEST_F(BXCUtilsTest, DigestsAndColourIndex) {
  EXPECT_EQ(BXCMD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
  // The string holds seven bytes, but the digest equals that of "abc": hashing ends at the first
  // NUL.
  EXPECT_EQ(BXCMD5(std::string("abc\0def", 7)), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(BXCMD5(""), "d41d8cd98f00b204e9800998ecf8427e");
  // The character codes of the hex digits of MD5("abc") sum to 2107.
  EXPECT_EQ(BXCLuckyNumberFromString("abc", 10), 7u);
}

TEST_F(BXCUtilsTest, PasswordsAreSixCharactersOfTheSetAndAllDifferent) {
  const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::set<std::string> passwords;
  std::set<char> characters;
  // Six characters out of 62 allow about 57 billion passwords, so with even draws a repeat among
  // 1000 has a chance of roughly 1 in 100,000. The 6000 characters drawn are also enough to expect
  // each of the 62 at least once.
  for (int i = 0; i < 1000; ++i) {
    const std::string password = BXCRandomPassword();
    ASSERT_EQ(password.size(), 6u);
    for (const char c : password) {
      ASSERT_NE(alphabet.find(c), std::string::npos) << password;
      characters.insert(c);
    }
    passwords.insert(password);
  }
  EXPECT_EQ(passwords.size(), 1000u);
  EXPECT_EQ(characters.size(), alphabet.size());
}

TEST_F(BXCUtilsTest, TeamAssertionStopsWithoutASession) {
  CheckCapture checks;
  // Turns the stop into an exception, so that the assertion can fail twice in one test.
  ScopedStopThrows stops;
  EXPECT_THROW(BXCAssertTeamExists(), BXCStopped);
  EXPECT_EQ(checks.expressions(),
            (std::vector<std::string>{"[BXCDirector defaultDirector] != nil"}));
  SignIn();
  EXPECT_THROW(BXCAssertTeamExists(), BXCStopped) << "a core session alone is not signed in";

  const auto token = BXCToken::createWithUID("u1", "http-token", "xmpp-token", "token-secret");
  const auto me = BXCUser::createWithUserID("u1", "ann", "Ann", "", "", 1, 1, "", "", "");
  // The assertion passes once a BXCDirector built from a token, a user and a team is the default
  // one.
  BXCDirector::resetDefaultDirector(BXCDirector::createWithToken(
      *token, *me, *BXCTeam::createWithTeamID("t1", "Acme", "acme"), 0, "1", "dev-1", "APPSTORE"));
  EXPECT_NO_THROW(BXCAssertTeamExists());
  // The fixture's TearDown resets only the core director, so the BXC director and the shared XMPP
  // client have to be cleared here to keep later tests without a session.
  BXCDirector::resetDefaultDirector(nullptr);
  XmppClient::ResetSharedClient(nullptr);
}

}  // namespace
}  // namespace brixo::test
