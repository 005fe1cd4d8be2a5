#include "cocoa/BXCNetworkingObject.h"

#include <strings.h>

#include <algorithm>
#include <thread>
#include <utility>

#include "cocoa/BXCFileOffer.h"
#include "cocoa/Utils/BXCUtils.h"
#include "cocoa/Utils/ProgressThrottle.h"
#include "core/network/curl.h"
#include "core/network/file_body_reader.h"
#include "core/network/file_box_form.h"
#include "core/network/http_utils.h"
#include "core/utils/main_queue.h"

namespace brixoios {

// The upload state of one front. Transfers hold it weakly, so nothing of a
// front that went away is touched.
struct BXCUploadSession {
  std::shared_ptr<BXCProgress> progress = std::make_shared<BXCProgress>();
  BXCProgressObserver progressObserver;
  std::shared_ptr<ProgressThrottle> progressCalls;
  BXCUploadCompletionHandler lastHandler;
  std::vector<uint8_t> responseData;
  uint64_t lastTaskIdentifier = 0;
  // Mirrors the platform's default request settings: 60 s to connect and
  // 60 s without progress.
  std::chrono::milliseconds connectTimeout{60000};
  long lowSpeedBytesPerSecond = 1;
  std::chrono::seconds lowSpeedTime{60};
};

}  // namespace brixoios

namespace {

using brixo::HttpRequest;
using brixoios::BXCUploadSession;
using Headers = std::map<std::string, std::string>;

constexpr int64_t kNoReplyCode = -1;
constexpr int64_t kFileFailureCode = BXCNetworkingObject::kUploadFileErrorCode;
constexpr int64_t kStatusOK = 200;
constexpr std::chrono::milliseconds kProgressCallInterval(50);

// One upload as its worker runs it.
struct UploadJob {
  std::unique_ptr<HttpRequest> request;
  brixo::TransferSettings settings;
  long lowSpeedBytesPerSecond = 0;
  long lowSpeedSeconds = 0;
  std::weak_ptr<BXCUploadSession> session;
  BXCUploadCompletionHandler handler;
};

struct UploadOutcome {
  BXCURLResponse response;
  std::optional<BXCError> error;
  std::vector<uint8_t> body;
};

// Tells the main queue how many body bytes went out: none at the start, then
// once per change.
class ProgressReporter {
 public:
  ProgressReporter(std::weak_ptr<BXCUploadSession> session, int64_t total)
      : session_(std::move(session)), total_(total) {
    Report(0);
  }

  void Report(int64_t sent) {
    if (sent == sent_) return;
    sent_ = sent;
    brixo::MainQueue::Post([session = session_, total = total_, sent] {
      const auto alive = session.lock();
      if (!alive) return;
      *alive->progress = BXCProgress{total, sent};
      alive->progressCalls->Changed();
    });
  }

  static int OnTransferInfo(void* reporter, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent) {
    static_cast<ProgressReporter*>(reporter)->Report(sent);
    return 0;
  }

 private:
  std::weak_ptr<BXCUploadSession> session_;
  int64_t total_;
  int64_t sent_ = -1;
};

bool SameName(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

Headers::iterator FindHeader(Headers* headers, const std::string& name) {
  return std::find_if(headers->begin(), headers->end(),
                      [&name](const auto& entry) { return SameName(entry.first, name); });
}

// Header names match without case: a second value joins the first.
void AddHeaderValue(Headers* headers, const std::string& name, const std::string& value) {
  const auto found = FindHeader(headers, name);
  if (found == headers->end()) {
    (*headers)[name] = value;
  } else {
    found->second += "," + value;
  }
}

void SetHeaderValue(Headers* headers, const std::string& name, const std::string& value) {
  std::erase_if(*headers, [&name](const auto& entry) { return SameName(entry.first, name); });
  (*headers)[name] = value;
}

// The part's file name: the extension is added only where the name lacks it.
std::string PartFileName(const std::string& name, const std::string& extension) {
  if (extension.empty() || name.ends_with("." + extension)) return name;
  return name + "." + extension;
}

// Null, with the reason in `problem`, without a session or with a header
// value that holds a line break. `body` fills in the request's body and
// returns its content type.
std::unique_ptr<HttpRequest> UploadRequest(const std::function<std::string(HttpRequest*)>& body,
                                           const Headers& additional, std::string* problem) {
  auto request =
      brixo::HttpUtils::SharedUtils()->GenBaseRequestForCurrentTeam(HttpRequest::POST, problem);
  if (!request) return nullptr;
  const std::string contentType = body(request.get());
  Headers& headers = request->header_fields;
  for (const auto& [name, value] : additional) AddHeaderValue(&headers, name, value);
  SetHeaderValue(&headers, "Content-Type", contentType);
  SetHeaderValue(&headers, "Content-Length", std::to_string(request->raw_body.size()));
  if (!request->HasSafeHeaders()) {
    *problem = "invalid header";
    return nullptr;
  }
  // No "Expect: 100-continue" round trip before the body.
  headers["Expect"] = "";
  request->type = HttpRequest::POST;
  request->url = BXC_UPLOAD_IMAGE_URL();
  return request;
}

void Finish(std::weak_ptr<BXCUploadSession> session, BXCUploadCompletionHandler handler,
            UploadOutcome outcome) {
  brixo::MainQueue::Post([session = std::move(session), handler = std::move(handler),
                          outcome = std::move(outcome)]() mutable {
    const auto alive = session.lock();
    if (!alive) return;
    alive->progressCalls->Flush();
    alive->responseData = std::move(outcome.body);
    BXCInvoke(handler, outcome.response, outcome.error);
    const int64_t status = outcome.response.statusCode;
    if (status != kStatusOK) BXC_LOG("Upload image failed %lld", static_cast<long long>(status));
  });
}

UploadOutcome NoReply(const std::string& text, int64_t code = kNoReplyCode) {
  UploadOutcome outcome;
  outcome.error = BXCError{BXC_OS_STATUS_ERROR_DOMAIN, code, text};
  return outcome;
}

bool SetBody(brixo::Curl& curl, const HttpRequest& request, brixo::FileBodyReader* file_body) {
  if (file_body != nullptr) {
    return curl.SetOption(CURLOPT_READFUNCTION, &brixo::FileBodyReader::Read) &&
           curl.SetOption(CURLOPT_READDATA, file_body) &&
           curl.SetOption(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(file_body->Size()));
  }
  const std::vector<uint8_t>& body = request.raw_body;
  return curl.SetOption(CURLOPT_POSTFIELDS, body.data()) &&
         curl.SetOption(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
}

bool Configure(brixo::Curl& curl, const UploadJob& job, brixo::FileBodyReader* file_body,
               brixo::ReplyBuffer* reply, ProgressReporter* reporter, char* error) {
  return curl.InitOrDie(*job.request, job.settings, brixo::ReplyBuffer::Append, reply, nullptr,
                        nullptr, error) &&
         curl.LimitReplySize() && curl.SetOption(CURLOPT_POST, 1L) &&
         SetBody(curl, *job.request, file_body) && curl.SetOption(CURLOPT_NOPROGRESS, 0L) &&
         curl.SetOption(CURLOPT_XFERINFOFUNCTION, &ProgressReporter::OnTransferInfo) &&
         curl.SetOption(CURLOPT_XFERINFODATA, reporter) &&
         curl.SetOption(CURLOPT_LOW_SPEED_LIMIT, job.lowSpeedBytesPerSecond) &&
         curl.SetOption(CURLOPT_LOW_SPEED_TIME, job.lowSpeedSeconds);
}

// Runs on the worker; it touches only what it was handed.
UploadOutcome Transfer(const UploadJob& job, brixo::FileBodyReader* file_body) {
  const int64_t size =
      file_body != nullptr ? file_body->Size() : static_cast<int64_t>(job.request->raw_body.size());
  ProgressReporter reporter(job.session, size);
  brixo::ReplyBuffer reply;
  char error[CURL_ERROR_SIZE] = {};
  int64_t status = 0;
  brixo::Curl curl;
  if (Configure(curl, job, file_body, &reply, &reporter, error)) curl.PerformOrDie(&status);
  curl_off_t sent = 0;
  if (curl.GetInfo(CURLINFO_SIZE_UPLOAD_T, &sent)) reporter.Report(sent);
  // A file changed once its bytes were out fails the upload all the same.
  if (file_body != nullptr && (!file_body->failure().empty() || !file_body->StillUnchanged())) {
    return NoReply(file_body->failure(), kFileFailureCode);
  }
  if (reply.too_large || curl.AnnouncedTooLarge()) return NoReply(brixo::ReplyBuffer::kTooLarge);
  if (status <= 0) return NoReply(error[0] != '\0' ? error : "upload failed");
  UploadOutcome outcome;
  outcome.response.statusCode = status;
  outcome.body = std::move(reply.bytes);
  return outcome;
}

// A file is opened here, on the worker: its size is the body's length.
UploadOutcome TransferFromFile(UploadJob& job) {
  HttpRequest& request = *job.request;
  brixo::FileBodyReader file_body(request.raw_body, request.upload_file_offset,
                                  request.upload_file_path, request.upload_file_offered);
  if (!file_body.Open()) return NoReply(file_body.failure(), kFileFailureCode);
  request.header_fields["Content-Length"] = std::to_string(file_body.Size());
  return Transfer(job, &file_body);
}

void Run(UploadJob job) {
  UploadOutcome outcome =
      job.request->upload_file_path.empty() ? Transfer(job, nullptr) : TransferFromFile(job);
  Finish(std::move(job.session), std::move(job.handler), std::move(outcome));
}

}  // namespace

BXCNetworkingObject::BXCNetworkingObject() : uploads_(std::make_shared<BXCUploadSession>()) {
  uploads_->progressCalls = std::make_shared<ProgressThrottle>(
      kProgressCallInterval, [session = std::weak_ptr<BXCUploadSession>(uploads_)] {
        const auto alive = session.lock();
        if (alive) BXCInvoke(alive->progressObserver, *alive->progress);
      });
}

BXCNetworkingObject::~BXCNetworkingObject() = default;

uint64_t BXCNetworkingObject::uploadTaskForImageData(
    const std::vector<uint8_t>& imageData, const std::string& imageName,
    const std::string& customName, const std::string& imageExtension,
    const std::map<std::string, std::string>& additionalHeader,
    std::shared_ptr<BXCProgress>* progress, BXCUploadCompletionHandler completionHandler) {
  BXC_LOG("Trying to upload image with size %zu bytes", imageData.size());
  return startUpload(
      [&](HttpRequest* request) {
        const brixo::FileBoxForm form(PartFileName(imageName, imageExtension),
                                      "image/" + imageExtension, customName);
        request->raw_body = form.Around(imageData);
        return form.ContentType();
      },
      additionalHeader, progress, std::move(completionHandler));
}

uint64_t BXCNetworkingObject::uploadTaskForFile(
    const BXCFileOffer& file, const std::string& imageName, const std::string& customName,
    const std::string& imageExtension, const std::map<std::string, std::string>& additionalHeader,
    std::shared_ptr<BXCProgress>* progress, BXCUploadCompletionHandler completionHandler) {
  BXC_LOG("Trying to upload the file %s", file.path().c_str());
  return startUpload(
      [&](HttpRequest* request) {
        const brixo::FileBoxForm form(PartFileName(imageName, imageExtension),
                                      "image/" + imageExtension, customName);
        form.SetAroundFile(request, file.path(),
                           brixo::FileIdentity{file.device(), file.inode(), file.size(),
                                               file.modifiedNanoseconds()});
        return form.ContentType();
      },
      additionalHeader, progress, std::move(completionHandler));
}

uint64_t BXCNetworkingObject::startUpload(
    const std::function<std::string(brixo::HttpRequest*)>& body,
    const std::map<std::string, std::string>& additionalHeader,
    std::shared_ptr<BXCProgress>* progress, BXCUploadCompletionHandler completionHandler) {
  if (progress != nullptr) *progress = uploads_->progress;
  if (completionHandler) uploads_->lastHandler = std::move(completionHandler);

  UploadJob job;
  job.session = uploads_;
  job.handler = uploads_->lastHandler;
  std::string problem;
  job.request = UploadRequest(body, additionalHeader, &problem);
  if (!job.request) {
    Finish(std::move(job.session), std::move(job.handler), NoReply(problem));
  } else {
    job.settings = brixo::TransferSettings::FromServiceConfig(std::chrono::milliseconds(0),
                                                              uploads_->connectTimeout);
    job.lowSpeedBytesPerSecond = uploads_->lowSpeedBytesPerSecond;
    job.lowSpeedSeconds = static_cast<long>(uploads_->lowSpeedTime.count());
    brixo::Curl::EnsureGlobalInit();
    std::thread(Run, std::move(job)).detach();
  }
  return ++uploads_->lastTaskIdentifier;
}

void BXCNetworkingObject::setUploadProgressObserver(BXCProgressObserver observer) {
  uploads_->progressObserver = std::move(observer);
}

const std::vector<uint8_t>& BXCNetworkingObject::responseData() const {
  return uploads_->responseData;
}

void BXCNetworkingObject::setConnectTimeout(std::chrono::milliseconds timeout) {
  uploads_->connectTimeout = timeout;
}

void BXCNetworkingObject::setLowSpeedLimit(long bytesPerSecond, std::chrono::seconds duration) {
  uploads_->lowSpeedBytesPerSecond = bytesPerSecond;
  uploads_->lowSpeedTime = duration;
}
