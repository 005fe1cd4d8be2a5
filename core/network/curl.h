#ifndef BRIXO_CORE_NETWORK_CURL_H_
#define BRIXO_CORE_NETWORK_CURL_H_

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/network/http_request.h"
#include "core/network/tls_refusal.h"

namespace brixo {

// What every transfer is set up with; copied into the transfer at send time.
struct TransferSettings {
  // The given time-outs (0: none) with the trust and routing of the service settings.
  static TransferSettings FromServiceConfig(std::chrono::milliseconds timeout,
                                            std::chrono::milliseconds connect_timeout);

  std::chrono::milliseconds timeout{30000};
  std::chrono::milliseconds connect_timeout{30000};
  std::string ca_file;
  std::vector<std::string> connect_to;
  // A transfer moving fewer bytes a second than this over `low_speed_time`
  // fails as too slow; 0: no floor.
  int64_t low_speed_limit = 0;
  std::chrono::milliseconds low_speed_time{0};
  // The schemes a transfer may use; plain http only where asked for.
  std::string protocols = "https";
};

// A reply body held in memory. Past `kLimit` bytes the transfer is cut off,
// so a hostile reply cannot exhaust memory; downloads to files are not held.
struct ReplyBuffer {
  static constexpr size_t kLimit = 32 * 1024 * 1024;
  static constexpr char kTooLarge[] = "reply too large";

  // A Curl::WriteFunction whose target is a ReplyBuffer.
  static size_t Append(char* data, size_t size, size_t count, void* buffer);

  std::vector<uint8_t> bytes;
  bool too_large = false;
};

// One libcurl transfer: the easy handle and the lists it points into.
class Curl {
 public:
  using WriteFunction = size_t (*)(char* data, size_t size, size_t count, void* target);
  // What a transfer's secure connection trusts, and the first fault it found
  // in the peer's chain (X509_V_OK: none).
  struct Trust {
    std::string ca_file;
    long chain_error = 0;
  };

  // libcurl's global set-up, once per process, before the first transfer.
  static void EnsureGlobalInit();

  Curl();
  Curl(const Curl&) = delete;
  Curl& operator=(const Curl&) = delete;
  virtual ~Curl();

  // Common options, the request's headers and address, and where the reply
  // goes. `error_buffer` holds CURL_ERROR_SIZE bytes and outlives the transfer.
  bool InitOrDie(const HttpRequest& request, const TransferSettings& settings,
                 WriteFunction body_function, void* body, WriteFunction header_function,
                 void* headers, char* error_buffer);

  template <typename Value>
  bool SetOption(CURLoption option, Value value) {
    return curl_easy_setopt(handle_, option, value) == CURLE_OK;
  }
  template <typename Value>
  bool GetInfo(CURLINFO info, Value* value) const {
    return curl_easy_getinfo(handle_, info, value) == CURLE_OK;
  }

  // Refuses a reply that announces more than ReplyBuffer::kLimit bytes.
  bool LimitReplySize();

  CURL* handle() const { return handle_; }

  // Takes the result the transfer ended with; true only when it finished
  // with status 200.
  bool Finished(CURLcode result, int64_t* status);
  // Whether the last transfer was refused for its announced size.
  bool AnnouncedTooLarge() const { return result_ == CURLE_FILESIZE_EXCEEDED; }
  // Why the last transfer's secure connection was refused; kNone when it was not.
  TlsRefusal Refusal() const;

  // The absolute address a redirect reply of the last transfer points to;
  // false when there is none.
  bool RedirectTarget(std::string* url) const;
  // Whether two absolute addresses share scheme, host and port.
  static bool SameOrigin(const std::string& a, const std::string& b);

 private:
  bool ConfigureCurlOrDie(const TransferSettings& settings, char* error_buffer);
  bool SetHeaders(const HttpRequest& request);
  bool SetTrust(const TransferSettings& settings);

  CURL* handle_ = nullptr;
  curl_slist* header_list_ = nullptr;
  curl_slist* connect_to_list_ = nullptr;
  // Read and written by the trust callbacks while the transfer connects.
  Trust trust_;
  CURLcode result_ = CURLE_OK;
};

}  // namespace brixo

#endif  // BRIXO_CORE_NETWORK_CURL_H_
