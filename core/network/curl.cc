#include "core/network/curl.h"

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

// Hands the connection the process's shared trust store; `ca_file` is the
// transfer's own copy of the settings' file name.
CURLcode InstallTrust(CURL*, void* context, void* ca_file) {
  return TrustStore::Install(static_cast<SSL_CTX*>(context), *static_cast<std::string*>(ca_file))
             ? CURLE_OK
             : CURLE_SSL_CACERT_BADFILE;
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
  ca_file_ = settings.ca_file;
  const char* const none = nullptr;
  return SetOption(CURLOPT_PROTOCOLS_STR, settings.protocols.c_str()) &&
         SetOption(CURLOPT_SSL_VERIFYPEER, 1L) && SetOption(CURLOPT_SSL_VERIFYHOST, 2L) &&
         SetOption(CURLOPT_CAINFO, none) && SetOption(CURLOPT_CAPATH, none) &&
         SetOption(CURLOPT_CA_CACHE_TIMEOUT, 0L) &&
         SetOption(CURLOPT_SSL_CTX_FUNCTION, &InstallTrust) &&
         SetOption(CURLOPT_SSL_CTX_DATA, static_cast<void*>(&ca_file_)) &&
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
