#ifndef BRIXO_COCOA_BXC_NETWORKING_OBJECT_H_
#define BRIXO_COCOA_BXC_NETWORKING_OBJECT_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cocoa/BXCTypes.h"

class BXCFileOffer;
namespace brixo {
class HttpRequest;
}
namespace brixoios {
struct BXCUploadSession;
}

// How far the uploads of one front have got. Changed only on the main queue.
struct BXCProgress {
  int64_t totalUnitCount = 0;
  int64_t completedUnitCount = 0;

  // completed / total; 0 while the total is 0.
  double fractionCompleted() const {
    if (totalUnitCount == 0) return 0;
    return static_cast<double>(completedUnitCount) / static_cast<double>(totalUnitCount);
  }
};

using BXCProgressObserver = std::function<void(const BXCProgress& progress)>;

// The reply to one upload as its handler sees it.
struct BXCURLResponse {
  // 0 when no reply came.
  int64_t statusCode = 0;
};

// `error` is set when no reply came: code -1 and the transport's text.
using BXCUploadCompletionHandler =
    std::function<void(const BXCURLResponse& response, const std::optional<BXCError>& error)>;
// The reply's bytes whatever its status; `error` as for an upload.
using BXCDataCompletionHandler =
    std::function<void(const BXCURLResponse& response, std::vector<uint8_t> data,
                       const std::optional<BXCError>& error)>;

// Base of the manager fronts: signed multipart image uploads to the file box,
// and plain downloads. Each is one request of the core's HTTP client, with
// its trust and routing settings; progress and completion reach the front on
// the main queue, and not at all once the front is gone.
class BXCNetworkingObject {
 public:
  // The error code of an upload whose file could not be sent as it was when
  // the upload started: not the file offered, not a regular file,
  // unreadable, or removed or changed by the time its last byte went out.
  static constexpr int64_t kUploadFileErrorCode = -2;

  BXCNetworkingObject();
  virtual ~BXCNetworkingObject();
  BXCNetworkingObject(const BXCNetworkingObject&) = delete;
  BXCNetworkingObject& operator=(const BXCNetworkingObject&) = delete;

  // uploadTaskForImageData:imageName:customName:imageExtension:additionalHeader:progress:completionHandler:
  // Starts the upload and returns its task number. `progress`, when given,
  // receives the front's progress object. An upload keeps the handler given
  // with it; one started without a handler gets the handler given last. The
  // part's file name is the image name, with ".extension" added unless the
  // name already ends in it.
  uint64_t uploadTaskForImageData(const std::vector<uint8_t>& imageData,
                                  const std::string& imageName, const std::string& customName,
                                  const std::string& imageExtension,
                                  const std::map<std::string, std::string>& additionalHeader,
                                  std::shared_ptr<BXCProgress>* progress,
                                  BXCUploadCompletionHandler completionHandler);
  // As uploadTaskForImageData, with the offered file as the data: it is
  // opened and read on the upload's worker as the bytes go out, never held
  // whole. A file that is no longer the one offered, or that cannot be sent
  // as it was opened, fails with kUploadFileErrorCode and the reason.
  uint64_t uploadTaskForFile(const BXCFileOffer& file, const std::string& imageName,
                             const std::string& customName, const std::string& imageExtension,
                             const std::map<std::string, std::string>& additionalHeader,
                             std::shared_ptr<BXCProgress>* progress,
                             BXCUploadCompletionHandler completionHandler);

  // Called on the main queue when the progress object changes: at most once
  // per 50 ms, except that the last change of an upload always comes, before
  // its completion handler.
  void setUploadProgressObserver(BXCProgressObserver observer);

  // The whole reply of the upload that completed last; set before its handler runs.
  const std::vector<uint8_t>& responseData() const;

  // Nothing to reset: the uploads hold no core handler.
  void resetCoreHandler() {}
  void purgeCoreHandler() {}

  // Loads the reply of a GET of `url` (http or https; unsigned, with no
  // header of the session) into memory, up to the core's reply limit, and
  // returns its task number. A reply past the limit fails like no reply.
  uint64_t dataTaskWithURL(const std::string& url, BXCDataCompletionHandler completionHandler);

  // Uploads have no total time-out; these bound the connect and a stalled
  // transfer: one that moves fewer than `bytesPerSecond` over a whole
  // `duration` fails as if no reply came.
  void setConnectTimeout(std::chrono::milliseconds timeout);
  void setLowSpeedLimit(long bytesPerSecond, std::chrono::milliseconds duration);
  // A download still running this long after it started fails, even while
  // bytes trickle in.
  void setDownloadDeadline(std::chrono::milliseconds deadline);

 private:
  uint64_t startUpload(const std::function<std::string(brixo::HttpRequest*)>& body,
                       const std::map<std::string, std::string>& additionalHeader,
                       std::shared_ptr<BXCProgress>* progress,
                       BXCUploadCompletionHandler completionHandler);

  std::shared_ptr<brixoios::BXCUploadSession> uploads_;
};

#endif  // BRIXO_COCOA_BXC_NETWORKING_OBJECT_H_
