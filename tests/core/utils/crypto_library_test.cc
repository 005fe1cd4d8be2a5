#include "core/utils/crypto_library.h"

#include <gtest/gtest.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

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

// A fresh process: the exit handler is registered before the library is set
// up, so it runs after whatever the library registers for the exit.
const ChildRole kAfterMain(kAfterMainRole, [](const std::vector<std::string>&) {
  std::atexit(UseTlsAfterMain);
  UseCryptoLibrary();
  UseTlsAfterMain();
  return 0;
});

TEST(CryptoLibraryTest, StaysUsableAfterMainReturns) {
  const pid_t child = StartChildRole(kAfterMainRole, {}, {});
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace brixo
