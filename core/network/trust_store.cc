#include "core/network/trust_store.h"

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "core/utils/log.h"

namespace brixo {
namespace {

struct StoreFree {
  void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
using StorePointer = std::unique_ptr<X509_STORE, StoreFree>;

// The system folder OpenSSL would search (SSL_CERT_DIR overrides it). Its
// bundle file is not loaded: that would parse every authority up front.
const char* SystemCertificateFolder() {
  const char* folder = std::getenv(X509_get_default_cert_dir_env());
  return folder != nullptr ? folder : X509_get_default_cert_dir();
}

StorePointer MakeStore(const std::string& ca_file) {
  StorePointer store(X509_STORE_new());
  if (!store) return nullptr;
  X509_LOOKUP* const folder = X509_STORE_add_lookup(store.get(), X509_LOOKUP_hash_dir());
  if (folder == nullptr ||
      X509_LOOKUP_add_dir(folder, SystemCertificateFolder(), X509_FILETYPE_PEM) != 1) {
    return nullptr;
  }
  if (!ca_file.empty() && X509_STORE_load_file(store.get(), ca_file.c_str()) != 1) {
    log_warning("TLS: the CA file cannot be read");
    return nullptr;
  }
  return store;
}

// The store of the file named last: settings name one file at a time.
struct SharedStore {
  std::mutex mutex;
  std::string ca_file;
  StorePointer store;
};

SharedStore& Shared() {
  static SharedStore shared;
  return shared;
}

}  // namespace

bool TrustStore::Install(SSL_CTX* context, const std::string& ca_file) {
  SharedStore& shared = Shared();
  const std::lock_guard<std::mutex> lock(shared.mutex);
  if (!shared.store || shared.ca_file != ca_file) {
    StorePointer store = MakeStore(ca_file);
    if (!store) return false;
    shared.store = std::move(store);
    shared.ca_file = ca_file;
  }
  SSL_CTX_set1_cert_store(context, shared.store.get());
  return true;
}

}  // namespace brixo
