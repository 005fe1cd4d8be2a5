#include "core/network/http_client.h"

#include <cstdio>
#include <thread>
#include <utility>

#include "core/network/curl.h"
#include "core/network/file_body_reader.h"
#include "core/network/file_box_form.h"
#include "core/network/http_utils.h"
#include "core/network/transfer_watch.h"
#include "core/utils/commons.h"
#include "core/utils/file_utils.h"
#include "core/utils/first_use.h"
#include "core/utils/log.h"
#include "core/utils/running_threads.h"

namespace brixo {
namespace {

constexpr int kMaxRedirects = 10;

struct DownloadFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using DownloadFile = std::unique_ptr<std::FILE, DownloadFileCloser>;

// What a worker learns from one transfer.
struct Outcome {
  bool ok = false;
  int64_t status = -1;
  std::string error;
  bool file_failed = false;
  std::vector<uint8_t> body;
};

Outcome LocalFailure(const std::string& error) {
  Outcome outcome;
  outcome.error = error;
  return outcome;
}

Outcome FileFailure(const std::string& error) {
  Outcome outcome = LocalFailure(error);
  outcome.file_failed = true;
  return outcome;
}

size_t on_http_write_header(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

size_t on_file_write_data(char* data, size_t size, size_t count, void* target) {
  return std::fwrite(data, 1, size * count, static_cast<std::FILE*>(target));
}

// libcurl reads the body in place; the request outlives the transfer.
bool SetBody(Curl& curl, const void* data, size_t size) {
  return curl.SetOption(CURLOPT_POSTFIELDS, data) &&
         curl.SetOption(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
}

bool SetUploadBody(Curl& curl, const HttpRequest& request, FileBodyReader* file_body) {
  if (file_body == nullptr) return SetBody(curl, request.raw_body.data(), request.raw_body.size());
  return curl.SetOption(CURLOPT_READFUNCTION, &FileBodyReader::Read) &&
         curl.SetOption(CURLOPT_READDATA, file_body) &&
         curl.SetOption(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(file_body->Size()));
}

bool SetTypeOptions(Curl& curl, const HttpRequest& request, std::FILE* download_file,
                    FileBodyReader* file_body) {
  switch (request.type) {
    case HttpRequest::GET:
      return true;
    case HttpRequest::POST:
      return curl.SetOption(CURLOPT_POST, 1L) &&
             SetBody(curl, request.body.data(), request.body.size());
    case HttpRequest::PUT:
      return curl.SetOption(CURLOPT_CUSTOMREQUEST, "PUT") &&
             SetBody(curl, request.body.data(), request.body.size());
    case HttpRequest::DELETE:
      return curl.SetOption(CURLOPT_CUSTOMREQUEST, "DELETE");
    case HttpRequest::UPLOAD:
      return curl.SetOption(CURLOPT_POST, 1L) && SetUploadBody(curl, request, file_body);
    case HttpRequest::DOWNLOAD:
      return curl.SetOption(CURLOPT_WRITEFUNCTION, on_file_write_data) &&
             curl.SetOption(CURLOPT_WRITEDATA, download_file);
    default:
      return false;
  }
}

bool FollowsRedirects(HttpRequest::Type type) {
  return type == HttpRequest::GET || type == HttpRequest::DELETE;
}

// Redirects are followed here rather than by libcurl: only to the same
// scheme, host and port, since the signed headers go with every hop.
Outcome Transfer(const TransferSettings& settings, const HttpRequest& request,
                 std::FILE* download_file, FileBodyReader* file_body = nullptr) {
  Outcome outcome;
  ReplyBuffer body;
  std::string headers;
  char error[CURL_ERROR_SIZE] = {};
  bool too_large = false;
  TransferWatch watch(settings, request.upload_progress);
  {
    Curl curl;
    bool ready = curl.InitOrDie(request, settings, ReplyBuffer::Append, &body, on_http_write_header,
                                &headers, error) &&
                 (download_file != nullptr || curl.LimitReplySize()) &&
                 SetTypeOptions(curl, request, download_file, file_body) && watch.Attach(curl);
    std::string url = request.url;
    for (int hops = 0; ready; ++hops) {
      outcome.ok = curl.PerformOrDie(&outcome.status);
      std::string next;
      if (outcome.ok || !FollowsRedirects(request.type) || hops == kMaxRedirects ||
          !curl.RedirectTarget(&next) || !Curl::SameOrigin(url, next)) {
        break;
      }
      url = std::move(next);
      body.bytes.clear();
      headers.clear();
      ready = curl.SetOption(CURLOPT_URL, url.c_str());
    }
    too_large = body.too_large || curl.AnnouncedTooLarge();
    watch.Finish();
  }
  if (too_large) return LocalFailure(ReplyBuffer::kTooLarge);
  // A file changed once its bytes were out fails the upload all the same.
  if (file_body != nullptr && (!file_body->failure().empty() || !file_body->StillUnchanged())) {
    return FileFailure(file_body->failure());
  }
  if (watch.too_slow()) return LocalFailure(TransferWatch::kTooSlow);
  outcome.error = error;
  outcome.body = std::move(body.bytes);
  return outcome;
}

Outcome TransferToFile(const TransferSettings& settings, const HttpRequest& request) {
  DownloadFile file(std::fopen(request.download_path.c_str(), "wb"));
  if (!file) return LocalFailure("cannot open download file");
  Outcome outcome = Transfer(settings, request, file.get());
  // A failed flush would leave a cut file behind a success.
  if (std::fclose(file.release()) != 0 && outcome.ok) {
    outcome = LocalFailure("cannot write download file");
  }
  if (!outcome.ok) FileUtils::SharedFileUtils()->RemoveFile(request.download_path);
  return outcome;
}

// The file is opened here, on the worker: its size is the body's length.
Outcome TransferFromFile(const TransferSettings& settings, HttpRequest& request) {
  FileBodyReader file_body(request.raw_body, request.upload_file_offset, request.upload_file_path,
                           request.upload_file_offered);
  if (!file_body.Open()) return FileFailure(file_body.failure());
  request.SetValueForHttpHeaderField("Content-Length", std::to_string(file_body.Size()));
  return Transfer(settings, request, nullptr, &file_body);
}

Outcome Run(const TransferSettings& settings, HttpRequest& request) {
  if (request.type < HttpRequest::GET || request.type > HttpRequest::DOWNLOAD) {
    log("HTTPClient: Unsupported HTTP method");
    return Outcome();
  }
  if (!request.HasSafeHeaders()) return LocalFailure("invalid header");
  if (request.type == HttpRequest::DOWNLOAD) return TransferToFile(settings, request);
  if (request.type == HttpRequest::UPLOAD && !request.upload_file_path.empty()) {
    return TransferFromFile(settings, request);
  }
  return Transfer(settings, request, nullptr);
}

std::unique_ptr<HttpResponse> MakeResponse(std::unique_ptr<HttpRequest> request, Outcome outcome) {
  auto response = std::make_unique<HttpResponse>(std::move(request));
  response->ok = outcome.ok;
  response->status = outcome.status;
  response->error = std::move(outcome.error);
  response->file_failed = outcome.file_failed;
  if (response->request && response->request->reply_as_bytes) {
    response->raw_body = std::move(outcome.body);
  } else if (response->ok) {
    response->body.assign(outcome.body.begin(), outcome.body.end());
    response->raw_body = std::move(outcome.body);
  } else {
    log("response error is : %s", response->error.c_str());
  }
  return response;
}

void FailLocally(std::unique_ptr<HttpRequest> request, const std::string& error,
                 HttpClient::Completion completion) {
  HttpClient::HandleHttpResponseCallback(MakeResponse(std::move(request), LocalFailure(error)),
                                         std::move(completion));
}

HttpClient::Completion Logged(const char* kind, HttpClient::Completion completion) {
  return [kind, completion = std::move(completion)](std::unique_ptr<HttpResponse> response) {
    log("%s data response is %s", kind, response->body.c_str());
    if (completion) completion(std::move(response));
  };
}

// The request threads still running; each thread holds it.
const std::shared_ptr<RunningThreads>& TheRunningRequests() {
  static const auto requests = std::make_shared<RunningThreads>();
  return requests;
}

FirstUse<HttpClient>& SharedClientSlot() {
  static FirstUse<HttpClient> client;
  return client;
}

}  // namespace

HttpClient* HttpClient::SharedClient() { return SharedClientSlot().Get(); }

void HttpClient::PurgeSharedClient() { SharedClientSlot().Reset(); }

void HttpClient::WaitForRunningRequests(std::chrono::milliseconds limit) {
  TheRunningRequests()->WaitForAll(limit);
}

void HttpClient::Send(std::unique_ptr<HttpRequest> request, Completion completion) {
  Send(std::move(request), nullptr, std::move(completion));
}

void HttpClient::Send(std::unique_ptr<HttpRequest> request, Preparation prepare,
                      Completion completion) {
  Curl::EnsureGlobalInit();
  std::shared_ptr<RunningThreads> requests = TheRunningRequests();
  requests->Started();
  std::thread([settings = CurrentTransferSettings(), request = std::move(request),
               prepare = std::move(prepare), completion = std::move(completion),
               requests = std::move(requests)]() mutable {
    ProcessHttpRequest(settings, std::move(request), prepare, std::move(completion));
    requests->Ended();
  }).detach();
}

// Runs on the worker; it touches only what it was handed.
void HttpClient::ProcessHttpRequest(const TransferSettings& settings,
                                    std::unique_ptr<HttpRequest> request,
                                    const Preparation& prepare, Completion completion) {
  log("Request URL is %s, method %d", request->url.c_str(), static_cast<int>(request->type));
  Outcome outcome = Run(settings, *request);
  std::unique_ptr<HttpResponse> response = MakeResponse(std::move(request), std::move(outcome));
  if (prepare) prepare(*response);
  HandleHttpResponseCallback(std::move(response), std::move(completion));
}

TransferSettings HttpClient::CurrentTransferSettings() const {
  TransferSettings settings = TransferSettings::FromServiceConfig(timeout_, connect_timeout_);
  settings.low_speed_limit = low_speed_limit_;
  settings.low_speed_time = low_speed_time_;
  if (plain_http_allowed_) settings.protocols = "http,https";
  return settings;
}

void HttpClient::Upload(const std::string& file_path, const std::string& name,
                        const std::string& /*file_name*/, const std::string& conversation_id,
                        bool is_channel, bool is_voice, Completion completion) {
  std::string problem;
  auto request =
      HttpUtils::SharedUtils()->GenBaseRequestForCurrentTeam(HttpRequest::UPLOAD, &problem);
  if (!request) return FailLocally(std::make_unique<HttpRequest>(), problem, std::move(completion));
  const FileBoxForm form("file", is_voice ? "audio/amr" : "image/png", name);
  form.SetAroundFile(request.get(), file_path, std::nullopt);
  request->SetValueForHttpHeaderField("Content-type", form.ContentType());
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
  request->type = HttpRequest::DOWNLOAD;
  request->download_path = file_path;
  Send(std::move(request), Logged("DOWNLOAD", std::move(completion)));
}

}  // namespace brixo
