/*
 * Gives the MD5 digest of the bytes as 32 lowercase hex digits, or an empty string when OpenSSL
 * reports failure.
 */
#include "core/utils/md5.h"

#include <openssl/evp.h>

#include "core/utils/crypto_library.h"

namespace brixo {

std::string Md5Hex(std::string_view bytes) {
  UseCryptoLibrary();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: byte 0xa7 gives a, then 7.
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0x0f]);
  }
  return hex;
}

}  // namespace brixo
