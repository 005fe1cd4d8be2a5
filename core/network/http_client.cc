/*
 * Turns uploads, downloads and ready-made requests into transfers on the shared transfer loop.
 * Upload and Download start from a base request for the current team, fill in address, type and
 * body or target path, and pass through Send, which pairs the request with the client's settings
 * of that moment. When no base request can be made, nothing reaches the loop and the completion
 * gets a response carrying the error.
 */
#include "core/network/http_client.h"

#include <utility>

#include "core/network/curl.h"
#include "core/network/file_box_form.h"
#include "core/network/http_transfer.h"
#include "core/network/http_utils.h"
#include "core/network/transfer_loop.h"
#include "core/utils/commons.h"
#include "core/utils/first_use.h"
#include "core/utils/log.h"

namespace brixo {
namespace {

void FailLocally(std::unique_ptr<HttpRequest> request, const std::string& error,
                 HttpClient::Completion completion) {
  auto response = std::make_unique<HttpResponse>(std::move(request));
  response->error = error;
  log("response error is : %s", error.c_str());
  HttpClient::HandleHttpResponseCallback(std::move(response), std::move(completion));
}

// The body is logged first, since the completion takes the response over. An empty completion is
// allowed. `kind` is kept as a bare pointer, so it must outlive the request; the callers pass
// literals.
HttpClient::Completion Logged(const char* kind, HttpClient::Completion completion) {
  return [kind, completion = std::move(completion)](std::unique_ptr<HttpResponse> response) {
    log("%s data response is %s", kind, response->body.c_str());
    if (completion) completion(std::move(response));
  };
}

FirstUse<HttpClient>& SharedClientSlot() {
  static FirstUse<HttpClient> client;
  return client;
}

}  // namespace

HttpClient* HttpClient::SharedClient() { return SharedClientSlot().Get(); }

void HttpClient::PurgeSharedClient() { SharedClientSlot().Reset(); }

void HttpClient::WaitForRunningRequests(std::chrono::milliseconds limit) {
  TransferLoop::Shared()->WaitUntilIdle(limit);
}

void HttpClient::Send(std::unique_ptr<HttpRequest> request, Completion completion) {
  Send(std::move(request), nullptr, std::move(completion));
}

void HttpClient::Send(std::unique_ptr<HttpRequest> request, Preparation prepare,
                      Completion completion) {
  // The settings are read here, once per request: a later change to the client's time-outs or
  // speed floor leaves this transfer as it is.
  TransferLoop::Shared()->Add(std::make_unique<HttpTransfer>(
      CurrentTransferSettings(), std::move(request), std::move(prepare), std::move(completion)));
}

TransferSettings HttpClient::CurrentTransferSettings() const {
  TransferSettings settings = TransferSettings::FromServiceConfig(timeout_, connect_timeout_);
  settings.low_speed_limit = low_speed_limit_;
  settings.low_speed_time = low_speed_time_;
  // Without this the default from TransferSettings stands, which is https alone.
  if (plain_http_allowed_) settings.protocols = "http,https";
  return settings;
}

// The caller's file name is ignored: the file part is always called "file", and `name` travels in
// the form's second part.
void HttpClient::Upload(const std::string& file_path, const std::string& name,
                        const std::string& /*file_name*/, const std::string& conversation_id,
                        bool is_channel, bool is_voice, Completion completion) {
  std::string problem;
  auto request =
      HttpUtils::SharedUtils()->GenBaseRequestForCurrentTeam(HttpRequest::UPLOAD, &problem);
  // The response has to own a request, so an empty one stands in for the one that could not be
  // made.
  if (!request) return FailLocally(std::make_unique<HttpRequest>(), problem, std::move(completion));
  const FileBoxForm form("file", is_voice ? "audio/amr" : "image/png", name);
  // The file is not opened here, so a missing one goes unnoticed in this call. With no identity
  // given, whatever regular file the path names at send time is accepted.
  form.SetAroundFile(request.get(), file_path, std::nullopt);
  // Must come from the same form as the body, or the boundary named here would not be the one in
  // it.
  request->SetValueForHttpHeaderField("Content-type", form.ContentType());
  // The prefix tells channels from other conversations: id 42 gives "1-42" for a channel and
  // "2-42" otherwise.
  request->AddValueToHttpHeaderField("addition", (is_channel ? "1-" : "2-") + conversation_id);
  request->url = is_voice ? AUTO_UPLOAD_URL() : UPLOAD_URL();
  request->type = HttpRequest::UPLOAD;
  Send(std::move(request), Logged("UPLOAD", std::move(completion)));
}

void HttpClient::Upload(const std::string& file_path, const std::string& name,
                        const std::string& file_name, const std::string& conversation_id,
                        bool is_channel, Completion completion) {
  Upload(file_path, name, file_name, conversation_id, is_channel, false, std::move(completion));
}

void HttpClient::Download(const std::string& url, const std::string& file_path,
                          Completion completion) {
  std::string problem;
  auto request = HttpUtils::SharedUtils()->GenBaseRequestForCurrentTeam(HttpRequest::GET, &problem);
  if (!request) return FailLocally(std::make_unique<HttpRequest>(), problem, std::move(completion));
  request->url = url;
  // Set after the base request was generated as a GET; from here on the request counts as a
  // download.
  request->type = HttpRequest::DOWNLOAD;
  request->download_path = file_path;
  Send(std::move(request), Logged("DOWNLOAD", std::move(completion)));
}

}  // namespace brixo
