#ifndef BRIXO_CORE_NETWORK_HTTP_CLIENT_H_
#define BRIXO_CORE_NETWORK_HTTP_CLIENT_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/network/http_request.h"
#include "core/network/http_response.h"

namespace brixo {

struct TransferSettings;

// Runs every request on the process's one transfer loop over libcurl and
// hands each response to the main queue, exactly once. Its settings hold for
// the requests sent after they are set; a client may go while its requests
// still run.
class HttpClient {
 public:
  using Completion = std::function<void(std::unique_ptr<HttpResponse>)>;

  static HttpClient* SharedClient();
  static void PurgeSharedClient();
  // For the end of the program: waits up to `limit` for the requests still
  // running, so that none outlives the static objects they use.
  static void WaitForRunningRequests(std::chrono::milliseconds limit);

  HttpClient() = default;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;
  virtual ~HttpClient() = default;

  void Send(std::unique_ptr<HttpRequest> request, Completion completion);
  // As Send, with `prepare` run on the loop's thread first, so that reading a
  // reply of many megabytes never holds the main queue.
  using Preparation = std::function<void(const HttpResponse&)>;
  void Send(std::unique_ptr<HttpRequest> request, Preparation prepare, Completion completion);

  // Multipart upload of a local file to the file box (FileBoxForm), signed
  // for the current session, streamed from disk. `file_name` is not sent: the
  // file part is always named "file".
  void Upload(const std::string& file_path, const std::string& name, const std::string& file_name,
              const std::string& conversation_id, bool is_channel, bool is_voice,
              Completion completion);
  void Upload(const std::string& file_path, const std::string& name, const std::string& file_name,
              const std::string& conversation_id, bool is_channel, Completion completion);
  // Signed GET whose reply body goes to `file_path`; removed again on failure.
  void Download(const std::string& url, const std::string& file_path, Completion completion);

  // Posts the response to the main queue, where `completion` gets it.
  static void HandleHttpResponseCallback(std::unique_ptr<HttpResponse> response,
                                         Completion completion);

  // Whole-transfer and connect time-outs of requests sent afterwards.
  void set_timeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
  void set_connect_timeout(std::chrono::milliseconds timeout) { connect_timeout_ = timeout; }
  // Requests sent afterwards fail once they move fewer than `bytes_per_second`
  // over a whole `time` (0: no floor), as a silent one does.
  void set_low_speed_limit(int64_t bytes_per_second, std::chrono::milliseconds time) {
    low_speed_limit_ = bytes_per_second;
    low_speed_time_ = time;
  }
  // Whether requests sent afterwards may use plain http besides https.
  void set_plain_http_allowed(bool allowed) { plain_http_allowed_ = allowed; }

 private:
  TransferSettings CurrentTransferSettings() const;

  std::chrono::milliseconds timeout_{30000};
  std::chrono::milliseconds connect_timeout_{30000};
  int64_t low_speed_limit_ = 0;
  std::chrono::milliseconds low_speed_time_{0};
  bool plain_http_allowed_ = false;
};

}  // namespace brixo

#endif  // BRIXO_CORE_NETWORK_HTTP_CLIENT_H_
