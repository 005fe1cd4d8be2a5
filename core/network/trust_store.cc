#include "core/network/trust_store.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>

#include "core/utils/log.h"

namespace brixo {
namespace {

struct StoreFree {
  void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
using StorePointer = std::unique_ptr<X509_STORE, StoreFree>;

struct InfoStackFree {
  void operator()(STACK_OF(X509_INFO) * infos) const {
    sk_X509_INFO_pop_free(infos, X509_INFO_free);
  }
};

// The system folder OpenSSL would search (SSL_CERT_DIR overrides it). Its
// bundle file is not loaded: that would parse every authority up front.
std::string SystemCertificateFolder() {
  const char* folder = std::getenv(X509_get_default_cert_dir_env());
  return folder != nullptr ? folder : X509_get_default_cert_dir();
}

std::optional<std::string> ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return std::nullopt;
  return content;
}

// The certificates and revocation lists of a PEM text; false when it holds
// no certificate.
bool AddPem(X509_STORE* store, const std::string& pem) {
  const std::unique_ptr<BIO, decltype(&BIO_free)> input(
      BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
  if (!input) return false;
  const std::unique_ptr<STACK_OF(X509_INFO), InfoStackFree> infos(
      PEM_X509_INFO_read_bio(input.get(), nullptr, nullptr, nullptr));
  if (!infos) return false;
  int certificates = 0;
  for (int i = 0; i < sk_X509_INFO_num(infos.get()); ++i) {
    const X509_INFO* const info = sk_X509_INFO_value(infos.get(), i);
    if (info->x509 != nullptr) {
      if (X509_STORE_add_cert(store, info->x509) != 1) return false;
      ++certificates;
    }
    if (info->crl != nullptr && X509_STORE_add_crl(store, info->crl) != 1) return false;
  }
  return certificates > 0;
}

StorePointer MakeStore(const std::string& folder, const std::optional<std::string>& pem) {
  StorePointer store(X509_STORE_new());
  if (!store) return nullptr;
  X509_LOOKUP* const lookup = X509_STORE_add_lookup(store.get(), X509_LOOKUP_hash_dir());
  if (lookup == nullptr || X509_LOOKUP_add_dir(lookup, folder.c_str(), X509_FILETYPE_PEM) != 1) {
    return nullptr;
  }
  if (pem && !AddPem(store.get(), *pem)) return nullptr;
  return store;
}

// The store of what was read last: settings name one file at a time.
struct SharedStore {
  std::mutex mutex;
  std::string folder;
  std::optional<std::string> pem;
  StorePointer store;
};

SharedStore& Shared() {
  static SharedStore shared;
  return shared;
}

}  // namespace

bool TrustStore::Install(SSL_CTX* context, const std::string& ca_file) {
  std::optional<std::string> pem;
  if (!ca_file.empty()) {
    pem = ReadWhole(ca_file);
    if (!pem) {
      log_warning("TLS: the CA file cannot be read");
      return false;
    }
  }
  const std::string folder = SystemCertificateFolder();
  SharedStore& shared = Shared();
  const std::lock_guard<std::mutex> lock(shared.mutex);
  if (!shared.store || shared.folder != folder || shared.pem != pem) {
    StorePointer store = MakeStore(folder, pem);
    if (!store) {
      log_warning("TLS: the CA file holds no certificate that can be read");
      return false;
    }
    shared.store = std::move(store);
    shared.folder = folder;
    shared.pem = std::move(pem);
  }
  SSL_CTX_set1_cert_store(context, shared.store.get());
  return true;
}

}  // namespace brixo
