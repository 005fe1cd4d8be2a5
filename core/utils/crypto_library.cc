#include "core/utils/crypto_library.h"

#include <openssl/crypto.h>

#include <mutex>

namespace brixo {

void UseCryptoLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The first set-up decides; later ones, libcurl's among them, only add.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
  });
}

}  // namespace brixo
