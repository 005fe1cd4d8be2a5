/*
 * Checks how service settings are put together from defaults, a file and the environment, how bad
 * input is reported, and how the rest of the program sees the result. Most tests load a
 * configuration of their own from a temporary file or a made-up environment and leave the
 * process-wide one alone. The last two work with the installed settings, and the one that replaces
 * them saves them first and puts them back.
 */
#include "core/utils/service_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <utility>

#include "core/utils/commons.h"
#include "core/utils/log.h"
#include "support/test_environment.h"

namespace brixo {
namespace {

constexpr char kKey[] = "0123456789abcdef0123456789abcdef";
constexpr char kSecret[] = "fedcba9876543210fedcba9876543210";

// Each call gets its own temporary folder. The stream is a temporary, so the text is flushed and
// the file closed before the path is returned for loading.
std::string WriteConfigFile(const std::string& text) {
  const std::string path = test::MakeTempDir("config") + "/service.conf";
  std::ofstream(path) << text;
  return path;
}

// Stands in for getenv: null means unset, which differs from a variable set to an empty string.
// The lookup owns the map, so the pointers it returns are valid only while it lives.
ServiceConfig::EnvLookup Environment(std::map<std::string, std::string> values) {
  return [values = std::move(values)](const char* name) -> const char* {
    const auto it = values.find(name);
    return it == values.end() ? nullptr : it->second.c_str();
  };
}

TEST(ServiceConfigTest, EnvironmentOverridesFileOverridesDefaults) {
  const std::string path = WriteConfigFile(
      "# deployment\n"
      "service_domain = file.example\n"
      "box_host=box.file.example\n"
      "app_key = " +
      std::string(kKey) +
      "\n"
      "app_secret = " +
      kSecret +
      "\n"
      "signature_positions = 31, 0, 7, 8, 15, 16, 23, 24\n");
  // The domain is in both sources and the environment wins, box_host comes from the file alone,
  // and the support address, set in neither, keeps its default.
  const ServiceConfig config = ServiceConfig::Load(
      path, Environment({{"BRIXO_SERVICE_DOMAIN", "env.example"},
                         {"BRIXO_OBJECT_STORAGE_URL", "https://static.env.example"}}));
  EXPECT_EQ(config.service_domain(), "env.example");
  EXPECT_EQ(config.box_host(), "box.file.example");
  EXPECT_EQ(config.support_email(), "support@brixo.example");
  EXPECT_EQ(config.object_storage_url(), "https://static.env.example");
  EXPECT_EQ(config.app_key(), kKey);
  EXPECT_EQ(config.app_secret(), kSecret);
  ASSERT_TRUE(config.signature_positions());
  EXPECT_EQ(*config.signature_positions(), (ServiceConfig::Positions{31, 0, 7, 8, 15, 16, 23, 24}));
  EXPECT_TRUE(config.problems().empty());
}

TEST(ServiceConfigTest, ProblemsNameLineAndKeyButNeverTheValue) {
  const std::string path = WriteConfigFile("app_secret = " + std::string(kSecret) +
                                           "\n"
                                           "hunter2-on-its-own\n"
                                           "colour = hunter2\n"
                                           "signature_positions = 1,2,hunter2\n"
                                           "connect_to = hunter2\n");
  const ServiceConfig config = ServiceConfig::Load(path, Environment({}));
  const std::vector<std::string> expected = {
      path + ":2: line has no '='",
      path + ":3: unknown key 'colour'",
      path + ":4: signature_positions needs 8 numbers from 0 to 31",
      path + ":5: connect_to needs HOST:PORT:ADDRESS:PORT entries",
      "app_key is not set",
      "signature_positions is not set",
  };
  EXPECT_EQ(config.problems(), expected);
  // The marker word stands in every faulty line as the value or the whole line, so a message that
  // quoted its input would be caught.
  for (const std::string& problem : config.problems()) {
    EXPECT_EQ(problem.find("hunter2"), std::string::npos) << problem;
    EXPECT_EQ(problem.find(kSecret), std::string::npos) << problem;
  }
}

TEST(ServiceConfigTest, PositionsMustBeEightIndicesFromZeroTo31) {
  // Covers seven and nine numbers, the values 32 and -1 just outside the range, and an entry that
  // is not a number.
  for (const char* bad : {"", "1,2,3,4,5,6,7", "1,2,3,4,5,6,7,8,9", "0,1,2,3,4,5,6,32",
                          "0,1,2,3,4,5,6,-1", "0,1,2,3,4,5,6,x"}) {
    const ServiceConfig config =
        ServiceConfig::Load("", Environment({{"BRIXO_SIGNATURE_POSITIONS", bad}}));
    EXPECT_FALSE(config.signature_positions()) << bad;
  }
}

TEST(ServiceConfigTest, ChatTimeScaleOnlyShrinksTheWaits) {
  for (const auto& [text, scale] :
       {std::pair{"0.05", 0.05}, std::pair{"1", 1.0}, std::pair{"2.5e-1", 0.25}}) {
    const ServiceConfig config =
        ServiceConfig::Load("", Environment({{"BRIXO_CHAT_TIME_SCALE", text}}));
    EXPECT_DOUBLE_EQ(config.chat_time_scale(), scale) << text;
  }
  // The accepted range leaves out 0 and includes 1. The last entry is a hexadecimal number far too
  // small for a double, and 0.5s has text after a valid number; all fall back to 1.
  for (const char* bad : {"", "0", "-0.5", "1.5", "nan", "inf", "0.5s", " ", "0x0.1p-9999"}) {
    const ServiceConfig config =
        ServiceConfig::Load("", Environment({{"BRIXO_CHAT_TIME_SCALE", bad}}));
    EXPECT_EQ(config.chat_time_scale(), 1) << bad;
    // Only the first problem is compared, because the key and positions are not set here either.
    EXPECT_EQ(config.problems().front(),
              "BRIXO_CHAT_TIME_SCALE: chat_time_scale needs a number above 0 and at most 1")
        << bad;
  }
}

TEST(ServiceConfigTest, ConnectToRedirectsMatchingHostsAndPorts) {
  const ServiceConfig config = ServiceConfig::Load(
      "", Environment({{"BRIXO_CONNECT_TO",
                        "a.test:443:127.0.0.1:8443, :5222:127.0.0.1:15222,[::1]::[::1]:"}}));
  ASSERT_EQ(config.connect_to().size(), 3u);
  const auto https = config.ConnectTarget("a.test", 443);
  ASSERT_TRUE(https);
  EXPECT_EQ(https->host, "127.0.0.1");
  EXPECT_EQ(https->port, 8443);
  // The host matches an entry but the port does not, so there is no redirection.
  EXPECT_FALSE(config.ConnectTarget("a.test", 80));
  const auto xmpp = config.ConnectTarget("im1.brixo.test", 5222);
  ASSERT_TRUE(xmpp);
  EXPECT_EQ(xmpp->host, "127.0.0.1");
  EXPECT_EQ(xmpp->port, 15222);
  const auto ipv6 = config.ConnectTarget("::1", 7);
  ASSERT_TRUE(ipv6);
  EXPECT_EQ(ipv6->host, "::1");
  EXPECT_EQ(ipv6->port, 7);
}

TEST(ServiceConfigTest, ConstantsFollowTheSettingsInForce) {
  EXPECT_EQ(XMPP_DOMAIN(), "brixo.test");
  EXPECT_EQ(BASE_DOMAIN(), XMPP_DOMAIN());
  EXPECT_EQ(BETA_BOX_URL(), "https://box.brixo.test");
  EXPECT_EQ(UPLOAD_URL(), "https://box.brixo.test/upload");
  EXPECT_EQ(AUTO_UPLOAD_URL(), "https://box.brixo.test/upload/auto");
  EXPECT_EQ(DOWNLOAD_URL(), "https://box.brixo.test/entities");
  EXPECT_EQ(kWebApiKey(), kKey);
  EXPECT_EQ(kWebApiSecret(), kSecret);
}

TEST(ServiceConfigTest, LoadingTheDefaultFileNeverLogsKeyOrSecret) {
  // Needs XDG_CONFIG_HOME to be set, since a string cannot be built from a null pointer.
  const std::string folder = std::string(getenv("XDG_CONFIG_HOME")) + "/Brixo";
  std::filesystem::create_directories(folder);
  // Puts the secret on a line without an equals sign and the key under an unknown name, the two
  // places where a complaint could repeat them.
  std::ofstream(folder + "/service.conf") << "app_key = " << kKey << "\napp_secret = " << kSecret
                                          << "\nbroken " << kSecret << "\nextra = " << kKey << "\n";
  std::vector<std::string> lines;
  const LogSink previous =
      SetLogSink([&](LogLevel, const std::string& line) { lines.push_back(line); });
  const auto saved = ServiceConfig::Current();
  // With nothing installed, the next call to Current reads the default file.
  ServiceConfig::Install(nullptr);
  // Standard error is watched as well as the log sink, so output that bypasses the sink is seen
  // too.
  testing::internal::CaptureStderr();
  const auto loaded = ServiceConfig::Current();
  const std::string err = testing::internal::GetCapturedStderr();
  ServiceConfig::Install(saved);
  SetLogSink(previous);

  EXPECT_EQ(loaded->app_secret(), kSecret);
  EXPECT_EQ(lines.size(), 3u) << "broken line, unknown key, missing positions";
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find(kSecret), std::string::npos) << line;
    EXPECT_EQ(line.find(kKey), std::string::npos) << line;
  }
  EXPECT_EQ(err.find(kSecret), std::string::npos);
  EXPECT_EQ(err.find(kKey), std::string::npos);
  // Left in place, the file would be read by any later load of the default settings.
  std::filesystem::remove(folder + "/service.conf");
}

}  // namespace
}  // namespace brixo
