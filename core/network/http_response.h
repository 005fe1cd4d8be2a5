#ifndef BRIXO_CORE_NETWORK_HTTP_RESPONSE_H_
#define BRIXO_CORE_NETWORK_HTTP_RESPONSE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/network/http_request.h"
#include "core/network/tls_refusal.h"

namespace brixo {

// The outcome of one request; owns the request it answers.
class HttpResponse {
 public:
  HttpResponse() = default;
  explicit HttpResponse(std::unique_ptr<HttpRequest> answered) : request(std::move(answered)) {}
  virtual ~HttpResponse() = default;

  std::string DownloadPath() const;

  std::unique_ptr<HttpRequest> request;
  // True only for a finished transfer with status 200.
  bool ok = false;
  std::string body;
  // -1 when no status arrived.
  int64_t status = -1;
  std::string error;
  // Why the secure connection was refused, when it was.
  TlsRefusal refusal = TlsRefusal::kNone;
  // The local file being sent could not be read as it was opened; `error` says why.
  bool file_failed = false;
  std::vector<uint8_t> raw_body;
};

}  // namespace brixo

#endif  // BRIXO_CORE_NETWORK_HTTP_RESPONSE_H_
