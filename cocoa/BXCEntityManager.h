#ifndef BRIXO_COCOA_BXC_ENTITY_MANAGER_H_
#define BRIXO_COCOA_BXC_ENTITY_MANAGER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cocoa/BXCEntity.h"
#include "cocoa/BXCManagerFront.h"
#include "cocoa/BXCNetworkingObject.h"
#include "cocoa/BXCTypes.h"

namespace brixo {
class Director;
class EntityManager;
}  // namespace brixo

class BXCComment;
class BXCEntity;
class BXCEntityGalance;

// Files and their comments for one session, and image uploads into a
// conversation. Main thread; callbacks run on the main thread, a failure with
// the core's text (code 200) unless said otherwise. Once its session is
// replaced, operations fail with "NOT_FOUND" and the cache reads are empty.
class BXCEntityManager : public BXCNetworkingObject, public BXCManagerFront<brixo::EntityManager> {
 public:
  using Comments = std::vector<std::shared_ptr<BXCComment>>;
  using PageBlock = std::function<void(std::shared_ptr<BXCEntityGalance> page)>;
  using EntityBlock = std::function<void(std::shared_ptr<BXCEntity> entity)>;
  using UploadBlock = std::function<void(const std::string& boxID, int64_t size)>;

  // Files per page, asked for and reported.
  static constexpr uint64_t kNumPerPage = 20;
  // The error code of an upload whose size the service refused, by HTTP
  // status or by its reply's code.
  static constexpr int64_t kUploadTooLargeCode = 413;

  // init: stops the process unless a session is installed.
  static std::shared_ptr<BXCEntityManager> create();
  // sharedManager: the installed session's files front; null without one.
  static std::shared_ptr<BXCEntityManager> sharedManager();

  // getEntityListByChannelID:channelType:entityType:creatorID:page:success:failure:
  // ("" for any creator; page 0 is page 1)
  void getEntityListByChannelID(const std::string& channelID, BXCChannelType channelType,
                                BXCEntityType entityType, const std::string& creatorID,
                                uint64_t page, PageBlock success, BXCFailureBlock failure) const;
  // getEntityListWithLastTimestamp:entityType:creatorID:page:success:failure:
  // (the time is not used)
  void getEntityListWithLastTimestamp(double lastTimestamp, BXCEntityType entityType,
                                      const std::string& creatorID, uint64_t page,
                                      PageBlock success, BXCFailureBlock failure) const;
  // getEntityByID:success:failure:
  void getEntityByID(const std::string& entityID, EntityBlock success,
                     BXCFailureBlock failure) const;
  // postComment:toEntity:success:failure: the comment is queued first and
  // stays queued when the post fails.
  void postComment(const std::string& comment, const std::string& entityID, BXCSuccessBlock success,
                   BXCFailureBlock failure) const;
  // fetchLocalCommentsFromCacheByEntityID: the queued comments, oldest first.
  Comments fetchLocalCommentsFromCacheByEntityID(const std::string& entityID) const;
  // resumePostingLocalComments
  void resumePostingLocalComments() const;
  // uploadTaskForImageData:imageName:title:imageExtension:toChannel:channelType:progress:success:failure:
  // Success gets the file-box id and size; no reply fails with code -1 and
  // the transport's text, another status with that status and "Upload image
  // failed", a reply without an id with code 200 and "INVALID_INPUT", a
  // refused size with kUploadTooLargeCode. The stored name is the image name,
  // with the extension added only where the name lacks it.
  void uploadTaskForImageData(const std::vector<uint8_t>& imageData, const std::string& imageName,
                              const std::string& title, const std::string& imageExtension,
                              const std::string& channelID, BXCChannelType channelType,
                              std::shared_ptr<BXCProgress>* progress, UploadBlock success,
                              BXCFailureBlock failure);
  // As uploadTaskForImageData with the offered file, read from disk as it is
  // sent; a file that is no longer the one offered, or that cannot be sent as
  // it was when the upload began, fails with
  // BXCNetworkingObject::kUploadFileErrorCode and the reason.
  void uploadTaskForFile(const BXCFileOffer& file, const std::string& fileName,
                         const std::string& title, const std::string& extension,
                         const std::string& channelID, BXCChannelType channelType,
                         std::shared_ptr<BXCProgress>* progress, UploadBlock success,
                         BXCFailureBlock failure);
  // postUploadedEntityInfoWithChannelID:publicChannel:imageTitle:imageExtension:size:boxID:success:failure:
  void postUploadedEntityInfoWithChannelID(const std::string& channelID, bool publicChannel,
                                           const std::string& imageTitle,
                                           const std::string& imageExtension, int64_t size,
                                           const std::string& boxID, BXCSuccessBlock success,
                                           BXCFailureBlock failure) const;
  // shareEntity:toChannel:channelType:success:failure: type 1 channel, 2
  // session; any other fails with "INVALID_INPUT" and sends nothing.
  void shareEntity(const std::string& entityID, const std::string& channelID,
                   BXCChannelType channelType, BXCSuccessBlock success,
                   BXCFailureBlock failure) const;
  // deleteEntity:success:failure:
  void deleteEntity(const std::string& entityID, BXCSuccessBlock success,
                    BXCFailureBlock failure) const;

 private:
  explicit BXCEntityManager(std::weak_ptr<brixo::Director> core);
  BXCUploadCompletionHandler UploadHandler(UploadBlock success, BXCFailureBlock failure) const;
  // What an upload's reply means for the caller.
  void FinishUpload(const BXCURLResponse& response, const std::optional<BXCError>& error,
                    const UploadBlock& success, const BXCFailureBlock& failure) const;
};

#endif  // BRIXO_COCOA_BXC_ENTITY_MANAGER_H_
