#ifndef BRIXO_CORE_NETWORK_HTTP_TRANSFER_H_
#define BRIXO_CORE_NETWORK_HTTP_TRANSFER_H_

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "core/network/curl.h"
#include "core/network/file_body_reader.h"
#include "core/network/http_request.h"
#include "core/network/http_response.h"
#include "core/network/transfer_watch.h"

namespace brixo {

// One request on the transfer loop: its easy handle, where the reply goes
// and what is done once it ends. Only the loop's thread touches it.
class HttpTransfer {
 public:
  using Completion = std::function<void(std::unique_ptr<HttpResponse>)>;
  using Preparation = std::function<void(const HttpResponse&)>;

  HttpTransfer(const TransferSettings& settings, std::unique_ptr<HttpRequest> request,
               Preparation prepare, Completion completion);
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;
  ~HttpTransfer();

  // Opens what the request reads or writes and sets the handle up; false
  // when it cannot go out, and Complete tells why.
  bool Start();
  CURL* handle() const { return curl_.handle(); }
  // Takes the handle's result; true when it was pointed at a redirect's
  // target and must run again.
  bool Ended(CURLcode result);
  // Builds the response, runs the preparation and posts the completion.
  void Complete();

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  bool Fail(const std::string& error, bool file_failed = false);
  bool SetUp();
  bool SetTypeOptions();
  bool SetUploadBody();
  bool OpenUploadFile();
  void Settle();
  std::unique_ptr<HttpResponse> MakeResponse();

  const TransferSettings settings_;
  std::unique_ptr<HttpRequest> request_;
  const Preparation prepare_;
  Completion completion_;
  ReplyBuffer body_;
  std::string headers_;
  char error_[CURL_ERROR_SIZE] = {};
  TransferWatch watch_;
  std::unique_ptr<std::FILE, FileCloser> download_file_;
  std::unique_ptr<FileBodyReader> file_body_;
  std::string url_;
  int hops_ = 0;
  bool ok_ = false;
  int64_t status_ = -1;
  std::string error_text_;
  bool file_failed_ = false;
  bool failed_early_ = false;
  // Last, so that the handle goes before everything it points into.
  Curl curl_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_NETWORK_HTTP_TRANSFER_H_
