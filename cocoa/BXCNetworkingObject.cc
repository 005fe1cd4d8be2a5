#include "cocoa/BXCNetworkingObject.h"

#include <strings.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "cocoa/BXCFileOffer.h"
#include "cocoa/Utils/BXCUtils.h"
#include "cocoa/Utils/ProgressThrottle.h"
#include "core/network/file_box_form.h"
#include "core/network/http_client.h"
#include "core/network/http_response.h"
#include "core/network/http_utils.h"
#include "core/utils/main_queue.h"

namespace brixoios {

// The transfer state of one front. Requests hold it weakly, so nothing of a
// front that went away is touched.
struct BXCUploadSession {
  BXCUploadSession() {
    uploads.set_timeout(std::chrono::milliseconds(0));
    downloads.set_plain_http_allowed(true);
    downloads.set_timeout(std::chrono::seconds(60));
    setConnectTimeout(std::chrono::seconds(60));
    setLowSpeedLimit(1, std::chrono::seconds(60));
  }

  void setConnectTimeout(std::chrono::milliseconds timeout) {
    uploads.set_connect_timeout(timeout);
    downloads.set_connect_timeout(timeout);
  }

  void setLowSpeedLimit(long bytesPerSecond, std::chrono::milliseconds duration) {
    uploads.set_low_speed_limit(bytesPerSecond, duration);
    downloads.set_low_speed_limit(bytesPerSecond, duration);
  }

  std::shared_ptr<BXCProgress> progress = std::make_shared<BXCProgress>();
  BXCProgressObserver progressObserver;
  std::shared_ptr<ProgressThrottle> progressCalls;
  BXCUploadCompletionHandler lastHandler;
  std::vector<uint8_t> responseData;
  uint64_t lastTaskIdentifier = 0;
  // Mirror the platform's default request settings: 60 s to connect and 60 s
  // without progress; uploads have no total time-out.
  brixo::HttpClient uploads;
  brixo::HttpClient downloads;
};

}  // namespace brixoios

namespace {

using brixo::HttpRequest;
using brixo::HttpResponse;
using brixoios::BXCUploadSession;
using Headers = std::map<std::string, std::string>;

constexpr int64_t kNoReplyCode = -1;
constexpr int64_t kFileFailureCode = BXCNetworkingObject::kUploadFileErrorCode;
constexpr int64_t kStatusOK = 200;
constexpr std::chrono::milliseconds kProgressCallInterval(50);

struct UploadOutcome {
  BXCURLResponse response;
  std::optional<BXCError> error;
  std::vector<uint8_t> body;
};

// Tells the front how many body bytes went out, from the request's worker.
// The newest count the worker saw, and whether a task to carry it to the
// main queue waits there already.
struct LatestProgress {
  std::mutex mutex;
  BXCProgress newest;
  bool posted = false;
};

std::function<void(int64_t, int64_t)> ProgressReporter(std::weak_ptr<BXCUploadSession> session) {
  // libcurl reports the same count again while nothing moves: only a step
  // on is news. The worker alone calls this. One task at a time waits on
  // the main queue and takes the newest count when it runs: a gigabyte's
  // steps cost a busy GUI thread one task, not one each.
  return [session = std::move(session), latest = std::make_shared<LatestProgress>(),
          last = int64_t{-1}](int64_t sent, int64_t total) mutable {
    if (sent == last) return;
    last = sent;
    {
      const std::lock_guard lock(latest->mutex);
      latest->newest = BXCProgress{total, sent};
      if (std::exchange(latest->posted, true)) return;
    }
    brixo::MainQueue::Post([session, latest] {
      BXCProgress newest;
      {
        const std::lock_guard lock(latest->mutex);
        newest = latest->newest;
        latest->posted = false;
      }
      const auto alive = session.lock();
      if (!alive) return;
      *alive->progress = newest;
      alive->progressCalls->Changed();
    });
  };
}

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
  // Sent from memory or streamed from the file, by the core's body code.
  request->type = HttpRequest::UPLOAD;
  request->url = BXC_UPLOAD_IMAGE_URL();
  request->reply_as_bytes = true;
  return request;
}

void Finish(const std::shared_ptr<BXCUploadSession>& session,
            const BXCUploadCompletionHandler& handler, UploadOutcome outcome) {
  session->progressCalls->Flush();
  session->responseData = std::move(outcome.body);
  BXCInvoke(handler, outcome.response, outcome.error);
  const int64_t status = outcome.response.statusCode;
  if (status != kStatusOK) BXC_LOG("Upload image failed %lld", static_cast<long long>(status));
}

UploadOutcome NoReply(const std::string& text, int64_t code = kNoReplyCode) {
  UploadOutcome outcome;
  outcome.error = BXCError{BXC_OS_STATUS_ERROR_DOMAIN, code, text};
  return outcome;
}

UploadOutcome OutcomeOf(HttpResponse& reply) {
  if (reply.file_failed) return NoReply(reply.error, kFileFailureCode);
  if (reply.status <= 0) return NoReply(!reply.error.empty() ? reply.error : "transfer failed");
  UploadOutcome outcome;
  outcome.response.statusCode = reply.status;
  outcome.body = std::move(reply.raw_body);
  return outcome;
}

// The handler runs on the main queue: a failure found before sending waits
// for the next turn, as a reply would.
void FailLater(std::weak_ptr<BXCUploadSession> session, BXCUploadCompletionHandler handler,
               const std::string& problem) {
  brixo::MainQueue::Post([session = std::move(session), handler = std::move(handler), problem] {
    if (const auto alive = session.lock()) Finish(alive, handler, NoReply(problem));
  });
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
        form.SetAroundFile(
            request, file.path(),
            brixo::FileIdentity{file.device(), file.inode(), file.size(),
                                file.modifiedNanoseconds(), file.changedNanoseconds()});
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

  std::weak_ptr<BXCUploadSession> session = uploads_;
  BXCUploadCompletionHandler handler = uploads_->lastHandler;
  std::string problem;
  std::unique_ptr<HttpRequest> request = UploadRequest(body, additionalHeader, &problem);
  if (!request) {
    FailLater(std::move(session), std::move(handler), problem);
  } else {
    request->upload_progress = ProgressReporter(session);
    uploads_->uploads.Send(std::move(request), [session, handler = std::move(handler)](
                                                   std::unique_ptr<HttpResponse> reply) {
      if (const auto alive = session.lock()) Finish(alive, handler, OutcomeOf(*reply));
    });
  }
  return ++uploads_->lastTaskIdentifier;
}

void BXCNetworkingObject::setUploadProgressObserver(BXCProgressObserver observer) {
  uploads_->progressObserver = std::move(observer);
}

const std::vector<uint8_t>& BXCNetworkingObject::responseData() const {
  return uploads_->responseData;
}

uint64_t BXCNetworkingObject::dataTaskWithURL(const std::string& url,
                                              BXCDataCompletionHandler completionHandler) {
  auto request = std::make_unique<HttpRequest>();
  request->type = HttpRequest::GET;
  request->url = url;
  request->reply_as_bytes = true;
  uploads_->downloads.Send(std::move(request), [session = std::weak_ptr<BXCUploadSession>(uploads_),
                                                handler = std::move(completionHandler)](
                                                   std::unique_ptr<HttpResponse> reply) {
    if (!session.lock()) return;
    UploadOutcome outcome = OutcomeOf(*reply);
    BXCInvoke(handler, outcome.response, std::move(outcome.body), outcome.error);
  });
  return ++uploads_->lastTaskIdentifier;
}

void BXCNetworkingObject::setConnectTimeout(std::chrono::milliseconds timeout) {
  uploads_->setConnectTimeout(timeout);
}

void BXCNetworkingObject::setLowSpeedLimit(long bytesPerSecond,
                                           std::chrono::milliseconds duration) {
  uploads_->setLowSpeedLimit(bytesPerSecond, duration);
}

void BXCNetworkingObject::setDownloadDeadline(std::chrono::milliseconds deadline) {
  uploads_->downloads.set_timeout(deadline);
}
