/*
 * Puts callback-style file operations on top of the core entity manager. Requests pass through
 * WithCore, which supplies the session's core manager or reports its absence; the core's replies
 * are then wrapped into BXCEntity, BXCEntityGalance or BXCComment objects for the caller. Uploads
 * take another path: the networking base sends the data, and FinishUpload turns the reply into a
 * box ID and size or an error. Sharing an uploaded file takes two steps, the upload first and then
 * postUploadedEntityInfoWithChannelID with the ID and size it returned.
 */
#include "cocoa/BXCEntityManager.h"

#include <map>
#include <utility>

#include "cocoa/BXCComment.h"
#include "cocoa/BXCDirector.h"
#include "cocoa/BXCEntity.h"
#include "cocoa/BXCEntityGalance.h"
#include "cocoa/Utils/BXCUtils.h"
#include "core/api/web_api.h"
#include "core/channel/channel.h"
#include "core/director/director.h"
#include "core/entity/entity.h"
#include "core/entity/entity_manager.h"
#include "core/utils/commons.h"
#include "core/utils/json.h"
#include "core/utils/main_queue.h"

namespace {

using brixo::Channel;
using brixo::Entity;

// The only status taken as success; even a 201 is reported as a failed upload.
constexpr int64_t kUploadStatusOK = 200;
// Error text for two cases: a share into an unsupported channel type, and an upload reply without
// an ID.
constexpr char kInvalidInput[] = "INVALID_INPUT";

// Pages count from 1, so 0 becomes 1 while 3 stays 3.
uint64_t RequestedPage(uint64_t page) { return page == 0 ? 1 : page; }

// Packs the target conversation into one extra upload field, type number first: number 1 with
// channel "abc" gives "1-abc".
std::map<std::string, std::string> Addition(const std::string& channelID,
                                            BXCChannelType channelType) {
  return {{"addition", std::to_string(brixo::WireNumber(channelType)) + "-" + channelID}};
}

// Shared by both list calls. The page number is captured because the reply brings only the
// entities and a total, and the result has to say which page it is.
brixo::WebApi::EntitiesCompletion PageCompletion(uint64_t page, BXCEntityManager::PageBlock success,
                                                 BXCFailureBlock failure) {
  return [page, success = std::move(success), failure = std::move(failure)](
             bool ok, const std::string& error, brixo::WebApi::Models<Entity> entities,
             int32_t total) {
    if (!ok) return BXCInvoke(failure, BXCErrorWithNSString(error));
    BXCEntityGalance::Entities wrappers = BXCWrapEach(
        entities, [](const auto& entity) { return BXCEntity::entityWithCoreEntity(*entity); });
    const std::shared_ptr<BXCEntityGalance> galance = BXCEntityGalance::create();
    // Goes through int64_t to make the sign extension explicit; the total counts the whole query,
    // not this page.
    galance->setNumEntites(static_cast<uint64_t>(int64_t{total}));
    // The size asked for, not the count received: a last page with 5 files still reports 20.
    galance->setNumPerPage(BXCEntityManager::kNumPerPage);
    galance->setCurrentPage(page);
    // An empty reply still sets a list, so the caller can tell "no files" from a page object that
    // was never filled.
    galance->setEntities(std::move(wrappers));
    BXCInvoke(success, galance);
  };
}

// Reports a failure found before anything was sent. Posting it lets the calling method return
// first, so the caller's failure block does not run in the middle of its own call.
void FailLater(BXCFailureBlock failure, const std::string& text) {
  // Invoking an empty std::function throws, so without a failure block nothing is queued.
  if (!failure) return;
  // The text is captured by copy, because the reference may name a temporary that is gone when the
  // queue runs the task.
  brixo::MainQueue::Post(
      [failure = std::move(failure), text] { failure(BXCErrorWithNSString(text)); });
}

}  // namespace

// The member pointer tells the base which manager to take from the director. The weak pointer
// means this front does not keep its session alive.
BXCEntityManager::BXCEntityManager(std::weak_ptr<brixo::Director> core)
    : BXCManagerFront(std::move(core), &brixo::Director::entity_manager) {}

std::shared_ptr<BXCEntityManager> BXCEntityManager::create() {
  // Comes first, so no front is built when there is no session to bind it to.
  BXCAssertTeamExists();
  return std::shared_ptr<BXCEntityManager>(
      new BXCEntityManager(brixo::Director::SharedDefaultDirector()));
}

std::shared_ptr<BXCEntityManager> BXCEntityManager::sharedManager() {
  const std::shared_ptr<BXCDirector> director = BXCDirector::defaultDirector();
  // Hands out the director's own front, so repeated calls do not create new ones here, unlike
  // create().
  return director ? director->entityManager() : nullptr;
}

void BXCEntityManager::getEntityListByChannelID(const std::string& channelID,
                                                BXCChannelType channelType,
                                                BXCEntityType entityType,
                                                const std::string& creatorID, uint64_t page,
                                                PageBlock success, BXCFailureBlock failure) const {
  // The lambda captures by reference and moves the callbacks out, so it must run before this
  // method returns, and at most once. The same holds for the other WithCore calls below that move
  // their callbacks.
  WithCore(failure, [&](brixo::EntityManager& entities) {
    // Corrected once and used twice, so the page sent and the page reported to the caller agree
    // for 0 as well.
    const uint64_t requested = RequestedPage(page);
    entities.GetEntitiesByChannelId(
        channelID, channelType, entityType, creatorID, BXCLowInt32(requested), kNumPerPage,
        PageCompletion(requested, std::move(success), std::move(failure)));
  });
}

void BXCEntityManager::getEntityListWithLastTimestamp(double /*lastTimestamp*/,
                                                      BXCEntityType entityType,
                                                      const std::string& creatorID, uint64_t page,
                                                      PageBlock success,
                                                      BXCFailureBlock failure) const {
  WithCore(failure, [&](brixo::EntityManager& entities) {
    const uint64_t requested = RequestedPage(page);
    // Not tied to a channel: only creator, type and page narrow the list.
    entities.GetEntities(creatorID, entityType, BXCLowInt32(requested), kNumPerPage,
                         PageCompletion(requested, std::move(success), std::move(failure)));
  });
}

void BXCEntityManager::getEntityByID(const std::string& entityID, EntityBlock success,
                                     BXCFailureBlock failure) const {
  WithCore(failure, [&](brixo::EntityManager& entities) {
    entities.GetEntityById(entityID,
                           [success = std::move(success), failure = std::move(failure)](
                               bool ok, const std::string& error, std::unique_ptr<Entity> entity) {
                             // A reply marked ok but carrying no entity counts as a failure too,
                             // which also keeps the dereference below valid.
                             if (!ok || !entity)
                               return BXCInvoke(failure, BXCErrorWithNSString(error));
                             // The wrapper copies the values it needs, so the core entity may be
                             // freed when this callback ends.
                             BXCInvoke(success, BXCEntity::entityWithCoreEntity(*entity));
                           });
  });
}

void BXCEntityManager::postComment(const std::string& comment, const std::string& entityID,
                                   BXCSuccessBlock success, BXCFailureBlock failure) const {
  WithCore(failure, [&](brixo::EntityManager& entities) {
    entities.PostCommentForEntity(comment, entityID,
                                  BXCCoreCompletion(std::move(success), std::move(failure)));
  });
}

BXCEntityManager::Comments BXCEntityManager::fetchLocalCommentsFromCacheByEntityID(
    const std::string& entityID) const {
  // No failure block here: without a live session the result is simply an empty list. Otherwise
  // each queued comment is wrapped in the order the core returns it.
  return WithCore([&](brixo::EntityManager& entities) {
    Comments comments;
    for (const auto& comment : entities.FetchLocalCommentsFromCacheByEntityId(entityID)) {
      comments.push_back(BXCComment::commentWithCoreComment(*comment));
    }
    return comments;
  });
}

void BXCEntityManager::resumePostingLocalComments() const {
  WithCore([&](brixo::EntityManager& entities) { entities.ResumeLocalCommentsNetworkQueue(); });
}

void BXCEntityManager::uploadTaskForImageData(
    const std::vector<uint8_t>& imageData, const std::string& imageName, const std::string& title,
    const std::string& imageExtension, const std::string& channelID, BXCChannelType channelType,
    std::shared_ptr<BXCProgress>* progress, UploadBlock success, BXCFailureBlock failure) {
  // The core manager goes unnamed because the upload does not use it; WithCore serves only to
  // refuse the upload once the session is gone.
  WithCore(failure, [&](brixo::EntityManager&) {
    BXCNetworkingObject::uploadTaskForImageData(
        imageData, imageName, title, imageExtension, Addition(channelID, channelType), progress,
        UploadHandler(std::move(success), std::move(failure)));
  });
}

void BXCEntityManager::uploadTaskForFile(const BXCFileOffer& file, const std::string& fileName,
                                         const std::string& title, const std::string& extension,
                                         const std::string& channelID, BXCChannelType channelType,
                                         std::shared_ptr<BXCProgress>* progress,
                                         UploadBlock success, BXCFailureBlock failure) {
  // Same session check as for image data; only the source of the bytes differs.
  WithCore(failure, [&](brixo::EntityManager&) {
    BXCNetworkingObject::uploadTaskForFile(file, fileName, title, extension,
                                           Addition(channelID, channelType), progress,
                                           UploadHandler(std::move(success), std::move(failure)));
  });
}

// The base calls an upload's handler only while this front lives.
BXCUploadCompletionHandler BXCEntityManager::UploadHandler(UploadBlock success,
                                                           BXCFailureBlock failure) const {
  // Captures this because the reply's body is read from the networking base through
  // responseData(), not from the response argument.
  return [this, success = std::move(success), failure = std::move(failure)](
             const BXCURLResponse& response, const std::optional<BXCError>& error) {
    FinishUpload(response, error, success, failure);
  };
}

// Checks run from the outside in: transport error, then status or refusal code, then the ID. The
// first that fails decides the error, and exactly one of the two blocks is chosen.
void BXCEntityManager::FinishUpload(const BXCURLResponse& response,
                                    const std::optional<BXCError>& error,
                                    const UploadBlock& success,
                                    const BXCFailureBlock& failure) const {
  // Without a completed transfer there is no reply to judge, so the body is not looked at.
  if (error) return BXCInvoke(failure, *error);
  const std::vector<uint8_t>& data = responseData();
  // Parsed before the status is checked, since the body may carry the refusal code. A body that is
  // not JSON becomes null and leaves the decision to the status.
  const brixo::Json reply = brixo::json::ParseOrNull(std::string(data.begin(), data.end()));
  // The service may refuse a size in its reply's code as well as by status.
  const int64_t code = brixo::json::Int64(reply, "code") == kUploadTooLargeCode
                           ? kUploadTooLargeCode
                           : response.statusCode;
  if (code != kUploadStatusOK) {
    return BXCInvoke(failure, BXCError{BXC_OS_STATUS_ERROR_DOMAIN, code, "Upload image failed"});
  }
  // Refers to data belonging to the parsed reply, so that local has to stay in scope until the
  // size is read.
  const brixo::Json& file = brixo::json::Object(reply, brixo::kJsonKeyData);
  const std::string boxID = brixo::json::Text(file, "id");
  // An upload without an ID cannot be posted to a conversation afterwards, so it counts as failed
  // despite the good status.
  if (boxID.empty()) return BXCInvoke(failure, BXCErrorWithNSString(kInvalidInput));
  BXCInvoke(success, boxID, brixo::json::Int64(file, "size"));
}

void BXCEntityManager::postUploadedEntityInfoWithChannelID(
    const std::string& channelID, bool publicChannel, const std::string& imageTitle,
    const std::string& imageExtension, int64_t size, const std::string& boxID,
    BXCSuccessBlock success, BXCFailureBlock failure) const {
  WithCore(failure, [&](brixo::EntityManager& entities) {
    // The flag picks the conversation kind: true posts to a channel, false to an IM session.
    entities.PostUploadedEntityInfo(
        channelID, publicChannel ? BXCChannelTypeChannel : BXCChannelTypeIM, imageTitle,
        imageExtension, size, boxID, BXCCoreCompletion(std::move(success), std::move(failure)));
  });
}

void BXCEntityManager::shareEntity(const std::string& entityID, const std::string& channelID,
                                   BXCChannelType channelType, BXCSuccessBlock success,
                                   BXCFailureBlock failure) const {
  WithCore(failure, [&](brixo::EntityManager& entities) {
    // Neither a channel nor a session: nothing to share into.
    if (channelType != BXCChannelTypeChannel && channelType != BXCChannelTypeIM) {
      // Checked inside WithCore, so a replaced session is reported as such even when the type is
      // wrong too.
      return FailLater(std::move(failure), kInvalidInput);
    }
    // Built only after the type check, because it moves the failure block away and the refusal
    // above still needs it.
    auto completion = BXCCoreCompletion(std::move(success), std::move(failure));
    if (channelType == BXCChannelTypeIM)
      return entities.ShareEntityToIM(entityID, channelID, completion);
    entities.ShareEntityToChannel(entityID, channelID, completion);
  });
}

void BXCEntityManager::deleteEntity(const std::string& entityID, BXCSuccessBlock success,
                                    BXCFailureBlock failure) const {
  WithCore(failure, [&](brixo::EntityManager& entities) {
    // Entities already handed out are copies, so they keep their values after the deletion.
    entities.DeleteEnity(entityID, BXCCoreCompletion(std::move(success), std::move(failure)));
  });
}
