#include "core/utils/crypto_library.h"

#include <gtest/gtest.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/network/curl.h"
#include "core/utils/md5.h"
#include "support/child_role.h"

namespace brixo {
namespace {

using test::ChildRole;
using test::StartChildRole;

constexpr char kAfterMainRole[] = "crypto-after-main";

// What a thread that outlives main does with the library: an XMPP engine
// ending its TLS connection while the process exits.
void UseTlsAfterMain() {
  std::array<unsigned char, 16> bytes{};
  if (RAND_bytes(bytes.data(), bytes.size()) != 1) _exit(3);
  SSL_CTX* const context = SSL_CTX_new(TLS_client_method());
  if (context == nullptr) _exit(4);
  SSL_CTX_free(context);
}

// Each road by which the process may first reach OpenSSL.
const std::map<std::string, std::function<void()>>& FirstUses() {
  static const std::map<std::string, std::function<void()>> uses = {
      {"Library", [] { UseCryptoLibrary(); }},
      {"Md5", [] { Md5Hex("x"); }},
      {"CurlHandle", [] { const Curl curl; }},
      {"CurlGlobal", [] { Curl::EnsureGlobalInit(); }},
  };
  return uses;
}

// A fresh process: the exit handler is registered before the library is set
// up, so it runs after whatever the library registers for the exit.
const ChildRole kAfterMain(kAfterMainRole, [](const std::vector<std::string>& arguments) {
  if (arguments.size() != 1 || FirstUses().count(arguments[0]) == 0) return 1;
  std::atexit(UseTlsAfterMain);
  FirstUses().at(arguments[0])();
  UseTlsAfterMain();
  return 0;
});

std::vector<std::string> FirstUseNames() {
  std::vector<std::string> names;
  for (const auto& [name, use] : FirstUses()) names.push_back(name);
  return names;
}

class CryptoLibraryTest : public testing::TestWithParam<std::string> {};

TEST_P(CryptoLibraryTest, StaysUsableAfterMainReturns) {
  const pid_t child = StartChildRole(kAfterMainRole, {GetParam()}, {});
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

INSTANTIATE_TEST_SUITE_P(EachFirstUse, CryptoLibraryTest, testing::ValuesIn(FirstUseNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace brixo
