#ifndef BRIXO_CORE_NETWORK_HTTP_REQUEST_H_
#define BRIXO_CORE_NETWORK_HTTP_REQUEST_H_

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/network/file_identity.h"

namespace brixo {

// One request as the web API builds it and the transport runs it.
class HttpRequest {
 public:
  enum Type : int32_t {
    GET = 0,
    POST = 1,
    PUT = 2,
    DELETE = 3,
    UPLOAD = 4,
    DOWNLOAD = 5,
    UNKNOWN = 6,
  };

  HttpRequest() = default;
  HttpRequest(const HttpRequest&) = default;
  HttpRequest& operator=(const HttpRequest&) = default;
  virtual ~HttpRequest() = default;

  // Keeps an existing entry of that name unchanged.
  void AddValueToHttpHeaderField(const std::string& name, const std::string& value);
  void SetValueForHttpHeaderField(const std::string& name, const std::string& value);
  std::map<std::string, std::string> request_header() const { return header_fields; }
  // False when a name or value holds CR or LF, which would let it start a
  // header or a request of its own.
  bool HasSafeHeaders() const;

  Type type = UNKNOWN;
  std::string url;
  std::string body;
  // Ordered by byte comparison of the names, so the wire order is fixed.
  std::map<std::string, std::string> header_fields;
  std::vector<uint8_t> raw_body;
  // Set for an UPLOAD streamed from disk: the file's bytes go out between the
  // first `upload_file_offset` bytes of raw_body and the rest of it.
  std::string upload_file_path;
  size_t upload_file_offset = 0;
  // What the file was when it was offered; it is sent only while it still is.
  std::optional<FileIdentity> upload_file_offered;
  std::string download_path;
  // The reply is bytes for the caller alone: kept in raw_body only, whatever
  // its status, with no text copy beside it.
  bool reply_as_bytes = false;
  // Told on the worker how many of the body's bytes went out of how many,
  // once per change and once at the end.
  std::function<void(int64_t sent, int64_t total)> upload_progress;
};

}  // namespace brixo

#endif  // BRIXO_CORE_NETWORK_HTTP_REQUEST_H_
