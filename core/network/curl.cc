#include "core/network/curl.h"

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <strings.h>

#include <memory>
#include <mutex>

#include "core/network/trust_store.h"
#include "core/utils/crypto_library.h"
#include "core/utils/log.h"
#include "core/utils/service_config.h"

namespace brixo {

TransferSettings TransferSettings::FromServiceConfig(std::chrono::milliseconds timeout,
                                                     std::chrono::milliseconds connect_timeout) {
  const auto config = ServiceConfig::Current();
  TransferSettings settings;
  settings.timeout = timeout;
  settings.connect_timeout = connect_timeout;
  settings.ca_file = config->ca_file();
  settings.connect_to = config->connect_to();
  return settings;
}

void Curl::EnsureGlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] {
    UseCryptoLibrary();
    curl_global_init(CURL_GLOBAL_DEFAULT);
  });
}

size_t ReplyBuffer::Append(char* data, size_t size, size_t count, void* buffer) {
  auto* reply = static_cast<ReplyBuffer*>(buffer);
  const size_t length = size * count;
  if (length > kLimit - reply->bytes.size()) {
    reply->too_large = true;
    return 0;
  }
  reply->bytes.insert(reply->bytes.end(), data, data + length);
  return length;
}

// A handle made first would have libcurl set itself and OpenSSL up on its
// own, with OpenSSL's clean-up at exit.
Curl::Curl() : handle_((EnsureGlobalInit(), curl_easy_init())) {}

Curl::~Curl() {
  if (handle_ != nullptr) curl_easy_cleanup(handle_);
  curl_slist_free_all(header_list_);
  curl_slist_free_all(connect_to_list_);
}

bool Curl::InitOrDie(const HttpRequest& request, const TransferSettings& settings,
                     WriteFunction body_function, void* body, WriteFunction header_function,
                     void* headers, char* error_buffer) {
  return handle_ != nullptr && ConfigureCurlOrDie(settings, error_buffer) && SetHeaders(request) &&
         SetOption(CURLOPT_URL, request.url.c_str()) &&
         // The path goes out as built: no dot segment may move it elsewhere.
         SetOption(CURLOPT_PATH_AS_IS, 1L) && SetOption(CURLOPT_WRITEFUNCTION, body_function) &&
         SetOption(CURLOPT_WRITEDATA, body) && SetOption(CURLOPT_HEADERFUNCTION, header_function) &&
         SetOption(CURLOPT_HEADERDATA, headers) && SetTrust(settings);
}

bool Curl::ConfigureCurlOrDie(const TransferSettings& settings, char* error_buffer) {
  error_buffer[0] = '\0';
  const bool configured =
      SetOption(CURLOPT_ERRORBUFFER, error_buffer) &&
      SetOption(CURLOPT_TIMEOUT_MS, static_cast<long>(settings.timeout.count())) &&
      SetOption(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_timeout.count())) &&
      // A connection per transfer: a server that stops taking connections
      // fails the next request, which no connection kept open carries past it.
      SetOption(CURLOPT_FORBID_REUSE, 1L);
  // Time-outs must not raise signals in worker threads.
  SetOption(CURLOPT_NOSIGNAL, 1L);
  return configured;
}

bool Curl::SetHeaders(const HttpRequest& request) {
  for (const auto& [name, value] : request.header_fields) {
    // An empty value makes libcurl leave the header out; the signature still covers it.
    const std::string line = name + ":" + value;
    curl_slist* grown = curl_slist_append(header_list_, line.c_str());
    if (grown == nullptr) return false;
    header_list_ = grown;
  }
  return header_list_ == nullptr || SetOption(CURLOPT_HTTPHEADER, header_list_);
}

namespace {

// Where a connection's context keeps its transfer's trust.
int TrustIndex() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

// Notes the chain's first fault for the transfer; the verdict stays OpenSSL's.
int RecordChainError(int preverified, X509_STORE_CTX* store) {
  auto* const ssl =
      static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  auto* const trust =
      ssl == nullptr
          ? nullptr
          : static_cast<Curl::Trust*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), TrustIndex()));
  if (preverified != 1 && trust != nullptr && trust->chain_error == X509_V_OK) {
    trust->chain_error = X509_STORE_CTX_get_error(store);
  }
  return preverified;
}

// Hands the connection the process's shared trust store, read from the
// transfer's own copy of the settings' file name.
CURLcode InstallTrust(CURL*, void* context, void* trust) {
  auto* const ssl_context = static_cast<SSL_CTX*>(context);
  auto* const transfer = static_cast<Curl::Trust*>(trust);
  if (!TrustStore::Install(ssl_context, transfer->ca_file)) return CURLE_SSL_CACERT_BADFILE;
  SSL_CTX_set_ex_data(ssl_context, TrustIndex(), transfer);
  SSL_CTX_set_verify(ssl_context, SSL_VERIFY_PEER, &RecordChainError);
  return CURLE_OK;
}

}  // namespace

// Only the schemes allowed (https unless asked), the peer always verified
// against the system's authorities and the settings' extra CA file, from the
// process's one trust store. libcurl loads no CA file or folder and caches no
// store of its own: it would parse them again, or keep a store across a
// change of the settings.
bool Curl::SetTrust(const TransferSettings& settings) {
  for (const std::string& entry : settings.connect_to) {
    curl_slist* grown = curl_slist_append(connect_to_list_, entry.c_str());
    if (grown == nullptr) return false;
    connect_to_list_ = grown;
  }
  trust_.ca_file = settings.ca_file;
  trust_.chain_error = X509_V_OK;
  const char* const none = nullptr;
  return SetOption(CURLOPT_PROTOCOLS_STR, settings.protocols.c_str()) &&
         SetOption(CURLOPT_SSL_VERIFYPEER, 1L) && SetOption(CURLOPT_SSL_VERIFYHOST, 2L) &&
         SetOption(CURLOPT_CAINFO, none) && SetOption(CURLOPT_CAPATH, none) &&
         SetOption(CURLOPT_CA_CACHE_TIMEOUT, 0L) &&
         SetOption(CURLOPT_SSL_CTX_FUNCTION, &InstallTrust) &&
         SetOption(CURLOPT_SSL_CTX_DATA, static_cast<void*>(&trust_)) &&
         (connect_to_list_ == nullptr || SetOption(CURLOPT_CONNECT_TO, connect_to_list_));
}

bool Curl::LimitReplySize() {
  return SetOption(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(ReplyBuffer::kLimit));
}

bool Curl::Finished(CURLcode result, int64_t* status) {
  result_ = result;
  if (result_ != CURLE_OK) return false;
  long code = 0;
  const CURLcode read = curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &code);
  if (read == CURLE_OK) *status = code;
  if (read == CURLE_OK && code == 200) return true;
  log("Curl curl_easy_getinfo failed: %s", curl_easy_strerror(read));
  return false;
}

TlsRefusal Curl::Refusal() const {
  switch (result_) {
    case CURLE_PEER_FAILED_VERIFICATION:
      // The chain passed: the name check, which libcurl makes itself, failed.
      return trust_.chain_error == X509_V_OK ? TlsRefusal::kWrongName
                                             : TlsRefusalOfVerifyError(trust_.chain_error);
    case CURLE_SSL_CACERT_BADFILE:
      return TlsRefusal::kCaFileUnreadable;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
      return TlsRefusal::kFailed;
    default:
      return TlsRefusal::kNone;
  }
}

bool Curl::RedirectTarget(std::string* url) const {
  const char* target = nullptr;
  if (!GetInfo(CURLINFO_REDIRECT_URL, &target) || target == nullptr) return false;
  *url = target;
  return true;
}

namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

struct Origin {
  std::string scheme;
  std::string host;
  std::string port;
};

bool ReadPart(CURLU* url, CURLUPart part, unsigned int flags, std::string* out) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK) return false;
  *out = text;
  curl_free(text);
  return true;
}

bool ReadOrigin(const std::string& address, Origin* origin) {
  const std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  return url && curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) == CURLUE_OK &&
         ReadPart(url.get(), CURLUPART_SCHEME, 0, &origin->scheme) &&
         ReadPart(url.get(), CURLUPART_HOST, 0, &origin->host) &&
         ReadPart(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT, &origin->port);
}

}  // namespace

bool Curl::SameOrigin(const std::string& a, const std::string& b) {
  Origin first;
  Origin second;
  return ReadOrigin(a, &first) && ReadOrigin(b, &second) &&
         strcasecmp(first.scheme.c_str(), second.scheme.c_str()) == 0 &&
         strcasecmp(first.host.c_str(), second.host.c_str()) == 0 && first.port == second.port;
}

}  // namespace brixo
