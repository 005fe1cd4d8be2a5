/*
 * Carries one request through libcurl. Start opens the local files and sets the handle up, Ended
 * takes the result of each run and may point the handle at a redirect, and Complete settles the
 * outcome, builds the response and hands it on. The reply gathers in body_, or goes straight to
 * download_file_ for a download. Complete comes last and once, since it moves the request, the
 * reply and the completion out of the object.
 */
#include "core/network/http_transfer.h"

#include <utility>

#include "core/network/http_client.h"
#include "core/utils/file_utils.h"
#include "core/utils/log.h"
#include "core/utils/private_folder.h"

namespace brixo {
namespace {

constexpr int kMaxRedirects = 10;

size_t on_http_write_header(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// With an item size of 1, fwrite returns bytes. A short write, as on a full disk, returns fewer
// than libcurl offered, and libcurl then ends the transfer with a write error.
size_t on_file_write_data(char* data, size_t size, size_t count, void* target) {
  return std::fwrite(data, 1, size * count, static_cast<std::FILE*>(target));
}

// libcurl reads the body in place; the request outlives the transfer.
bool SetBody(Curl& curl, const void* data, size_t size) {
  // The explicit size lets the body hold zero bytes; without it libcurl would measure the data
  // with strlen.
  return curl.SetOption(CURLOPT_POSTFIELDS, data) &&
         curl.SetOption(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
}

// For the other types, downloads included, a redirect is the final reply and so a failure.
bool FollowsRedirects(HttpRequest::Type type) {
  return type == HttpRequest::GET || type == HttpRequest::DELETE;
}

}  // namespace

// `request` must not be null. Members are initialised in the order of their declaration, so
// request_ is filled before watch_ and url_ read from it.
HttpTransfer::HttpTransfer(const TransferSettings& settings, std::unique_ptr<HttpRequest> request,
                           Preparation prepare, Completion completion)
    : settings_(settings),
      request_(std::move(request)),
      prepare_(std::move(prepare)),
      completion_(std::move(completion)),
      watch_(settings_, request_->upload_progress),
      url_(request_->url) {}

HttpTransfer::~HttpTransfer() = default;

// Overrides any status and bytes that already arrived, so the response reports -1 and an empty
// body. The false it returns lets the steps of Start pass it straight on.
bool HttpTransfer::Fail(const std::string& error, bool file_failed) {
  ok_ = false;
  status_ = -1;
  error_text_ = error;
  file_failed_ = file_failed;
  body_.bytes.clear();
  return false;
}

bool HttpTransfer::Start() {
  const HttpRequest& request = *request_;
  log("Request URL is %s, method %d", request.url.c_str(), static_cast<int>(request.type));
  // Holds until the files are open. An early return then makes Complete skip Settle, which would
  // replace the error text set by Fail with the still empty error_.
  failed_early_ = true;
  if (request.type < HttpRequest::GET || request.type > HttpRequest::DOWNLOAD) {
    log("HTTPClient: Unsupported HTTP method");
    return Fail("");
  }
  if (!request.HasSafeHeaders()) return Fail("invalid header");
  if (request.type == HttpRequest::DOWNLOAD) {
    // Downloads land in the user's data folder, for the user alone.
    download_file_.reset(PrivateFolder::CreateFile(request.download_path));
    if (!download_file_) return Fail("cannot open download file");
  }
  if (request.type == HttpRequest::UPLOAD && !request.upload_file_path.empty() &&
      !OpenUploadFile()) {
    return false;
  }
  // From here on Settle has to run even if SetUp fails, because it closes and removes the download
  // file just created.
  failed_early_ = false;
  return SetUp();
}

// The file is opened here, on the loop's thread: its size is the body's length.
bool HttpTransfer::OpenUploadFile() {
  file_body_ =
      std::make_unique<FileBodyReader>(request_->raw_body, request_->upload_file_offset,
                                       request_->upload_file_path, request_->upload_file_offered);
  if (!file_body_->Open()) return Fail(file_body_->failure(), true);
  // Has to precede SetUp, which passes the request to the handle.
  request_->SetValueForHttpHeaderField("Content-Length", std::to_string(file_body_->Size()));
  return true;
}

bool HttpTransfer::SetUp() {
  // The order matters: a download's type options replace the write function and target given to
  // InitOrDie. The reply limit guards the buffer in memory, so a download to disk goes without it.
  return curl_.InitOrDie(*request_, settings_, ReplyBuffer::Append, &body_, on_http_write_header,
                         &headers_, error_) &&
         (download_file_ != nullptr || curl_.LimitReplySize()) && SetTypeOptions() &&
         watch_.Attach(curl_);
}

bool HttpTransfer::SetUploadBody() {
  // An UPLOAD without a file path sends raw_body whole.
  if (!file_body_) return SetBody(curl_, request_->raw_body.data(), request_->raw_body.size());
  return curl_.SetOption(CURLOPT_READFUNCTION, &FileBodyReader::Read) &&
         curl_.SetOption(CURLOPT_READDATA, file_body_.get()) &&
         curl_.SetOption(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(file_body_->Size()));
}

bool HttpTransfer::SetTypeOptions() {
  const HttpRequest& request = *request_;
  switch (request.type) {
    case HttpRequest::GET:
      return true;
    case HttpRequest::POST:
      return curl_.SetOption(CURLOPT_POST, 1L) &&
             SetBody(curl_, request.body.data(), request.body.size());
    case HttpRequest::PUT:
      // The body options make libcurl prepare a POST; the custom word changes just the method it
      // sends.
      return curl_.SetOption(CURLOPT_CUSTOMREQUEST, "PUT") &&
             SetBody(curl_, request.body.data(), request.body.size());
    case HttpRequest::DELETE:
      return curl_.SetOption(CURLOPT_CUSTOMREQUEST, "DELETE");
    case HttpRequest::UPLOAD:
      return curl_.SetOption(CURLOPT_POST, 1L) && SetUploadBody();
    case HttpRequest::DOWNLOAD:
      return curl_.SetOption(CURLOPT_WRITEFUNCTION, on_file_write_data) &&
             curl_.SetOption(CURLOPT_WRITEDATA, download_file_.get());
    default:
      return false;
  }
}

// Redirects are followed here rather than by libcurl: only to the same
// scheme, host and port, since the signed headers go with every hop.
bool HttpTransfer::Ended(CURLcode result) {
  ok_ = curl_.Finished(result, &status_);
  std::string next;
  // hops_ counts the redirects followed: after ten it equals kMaxRedirects, and an eleventh is
  // returned unfollowed with its own status.
  if (ok_ || !FollowsRedirects(request_->type) || hops_ == kMaxRedirects ||
      !curl_.RedirectTarget(&next) || !Curl::SameOrigin(url_, next)) {
    return false;
  }
  ++hops_;
  url_ = std::move(next);
  // The redirect's own body and headers are dropped, or the next reply would be appended to them.
  body_.bytes.clear();
  headers_.clear();
  return curl_.SetOption(CURLOPT_URL, url_.c_str());
}

void HttpTransfer::Settle() {
  const bool too_large = body_.too_large || curl_.AnnouncedTooLarge();
  watch_.Finish();
  // The first cause that holds names the failure, even over a transfer that ended well; libcurl's
  // own text serves when none does.
  if (too_large) {
    Fail(ReplyBuffer::kTooLarge);
  } else if (file_body_ && !file_body_->failure().empty()) {
    // Judged as the file's last byte went out: what becomes of the file once
    // it was sent whole does not undo an upload.
    Fail(file_body_->failure(), true);
  } else if (watch_.too_slow()) {
    Fail(TransferWatch::kTooSlow);
  } else {
    error_text_ = error_;
  }
  // Only a download goes on. Its file is closed by hand to see the result, and release() keeps
  // FileCloser from closing it again.
  if (!download_file_) return;
  // A failed flush would leave a cut file behind a success.
  if (std::fclose(download_file_.release()) != 0 && ok_) Fail("cannot write download file");
  // Runs after the close, so that a failed flush also removes the file.
  if (!ok_) FileUtils::SharedFileUtils()->RemoveFile(request_->download_path);
}

std::unique_ptr<HttpResponse> HttpTransfer::MakeResponse() {
  // request_ is empty from here on; the lines below reach the request through the response.
  auto response = std::make_unique<HttpResponse>(std::move(request_));
  response->ok = ok_;
  response->status = status_;
  response->error = std::move(error_text_);
  response->refusal = curl_.Refusal();
  response->file_failed = file_failed_;
  if (response->request && response->request->reply_as_bytes) {
    response->raw_body = std::move(body_.bytes);
  } else if (response->ok) {
    // The text is copied before the bytes are moved away; the other order would leave it empty.
    response->body.assign(body_.bytes.begin(), body_.bytes.end());
    response->raw_body = std::move(body_.bytes);
  } else {
    // The bytes are not passed on here: a 404, for example, arrives with its status but no body
    // unless reply_as_bytes is set.
    log("response error is : %s", response->error.c_str());
  }
  return response;
}

void HttpTransfer::Complete() {
  if (!failed_early_) Settle();
  std::unique_ptr<HttpResponse> response = MakeResponse();
  // Runs after Settle, so it sees the final outcome, and before the move below gives the response
  // away.
  if (prepare_) prepare_(*response);
  HttpClient::HandleHttpResponseCallback(std::move(response), std::move(completion_));
}

}  // namespace brixo
