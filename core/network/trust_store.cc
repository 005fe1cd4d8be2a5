#include "core/network/trust_store.h"

#include <dirent.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "core/network/ca_file.h"
#include "core/network/file_identity.h"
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

// Each entry of the folder by name, with what it names now (links
// followed; one naming nothing has no identity). The store looks authorities
// up in the folder as chains need them and keeps what it found: a change of
// any entry means a store built again.
struct FolderClose {
  void operator()(DIR* dir) const { closedir(dir); }
};

using FolderListing = std::vector<std::pair<std::string, std::optional<FileIdentity>>>;

FolderListing ListFolder(const std::string& folder) {
  FolderListing listing;
  const std::unique_ptr<DIR, FolderClose> dir(opendir(folder.c_str()));
  if (!dir) return listing;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    listing.emplace_back(name, FileIdentity::OfPath(folder + "/" + name));
  }
  std::sort(listing.begin(), listing.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  return listing;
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

// What a store was built from.
struct Source {
  std::string folder;
  FolderListing listing;
  // Nothing: no CA file.
  std::optional<FileIdentity> ca_file;

  bool operator==(const Source&) const = default;
};

// The store of what was read last: settings name one file at a time.
struct SharedStore {
  std::mutex mutex;
  Source source;
  StorePointer store;
};

SharedStore& Shared() {
  static SharedStore shared;
  return shared;
}

}  // namespace

bool TrustStore::Install(SSL_CTX* context, const std::string& ca_file) {
  std::optional<CaFile> file;
  if (!ca_file.empty()) {
    file = CaFile::Open(ca_file);
    if (!file) {
      log_warning("TLS: the CA file is not a regular file of at most %lld bytes that can be read",
                  static_cast<long long>(CaFile::kLargestBytes));
      return false;
    }
  }
  const std::string folder = SystemCertificateFolder();
  Source source{folder, ListFolder(folder),
                file ? std::optional<FileIdentity>(file->identity()) : std::nullopt};
  SharedStore& shared = Shared();
  const std::lock_guard<std::mutex> lock(shared.mutex);
  if (!shared.store || shared.source != source) {
    std::optional<std::string> pem;
    if (file && !(pem = file->Read())) {
      log_warning("TLS: the CA file cannot be read");
      return false;
    }
    StorePointer store = MakeStore(folder, pem);
    if (!store) {
      log_warning("TLS: the CA file holds no certificate that can be read");
      return false;
    }
    shared.store = std::move(store);
    shared.source = std::move(source);
  }
  SSL_CTX_set1_cert_store(context, shared.store.get());
  return true;
}

}  // namespace brixo
