/*
 * Stores comments in a local table until the server has taken them, and hands file requests
 * straight to the web API. A new comment gets a free local id, is written to the table, marked as
 * in flight and posted; the answer clears the mark and, on success, deletes the row. A row left by
 * a failed post is sent again by ResumeLocalCommentsNetworkQueue, which skips ids still in flight.
 * Writes to the table hold ScopedLock, while the in-flight ids have a mutex of their own.
 * InitOrDie has to succeed before any comment method is used, since it creates the table object
 * they share.
 */
#include "core/entity/entity_manager.h"

#include <utility>

#include "core/director/director.h"
#include "core/user/user.h"
#include "core/utils/check.h"
#include "core/utils/clock.h"

namespace brixo {
namespace {

const char kLocalCommentsTbName[] = "localComments";

const char kCommentId[] = "commentID";
const char kContent[] = "content";
const char kCommentCreatorUid[] = "creatorUID";
const char kEntityId[] = "entityID";
const char kCommentCreatedAt[] = "createdAt";

// The sql::kUseEnd entry ends the list, so a new column goes before it. RecordByLocalComment must
// then set that column and LocalCommentFromRecord read it.
const sql::Field definition_comment[] = {
    sql::Field(kCommentId, sql::kTypeText, sql::kFlagPrimaryKey),
    sql::Field(kContent, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(kCommentCreatorUid, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(kEntityId, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(kCommentCreatedAt, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(sql::kUseEnd),
};

// The error text of a file that no longer exists.
const char kEntityNotFound[] = "NOT_FOUND";

}  // namespace

EntityManager::EntityManager(Director* director) : ObjectManager(director) {}

EntityManager::~EntityManager() = default;

bool EntityManager::InitOrDie() {
  sqlite3* handle = MainDatabaseHandler();
  // Without a database handle no table object is made, so the comment methods must not be called
  // after this false.
  if (!handle) return false;
  local_comments_table_ =
      std::make_unique<sql::Table>(handle, kLocalCommentsTbName, definition_comment);
  const bool success = CreateTableIfMissing(local_comments_table_.get(), "cid_idx", kCommentId);
  return BRIXO_CHECK(success);
}

bool EntityManager::UpdateTimestamp(long /*timestamp*/) const { return true; }

long EntityManager::LastTimestamp() const { return 0; }

// The constructor takes creator, time, content, file and id, which is not the column order; four
// of the five are strings, so a swap would still compile. The stored id is passed on as it is,
// which keeps a suffix such as "_2".
std::unique_ptr<LocalComment> EntityManager::LocalCommentFromRecord(const sql::Record& record) {
  return std::make_unique<LocalComment>(
      ColumnText(record, kCommentCreatorUid), ColumnInteger(record, kCommentCreatedAt),
      ColumnText(record, kContent), ColumnText(record, kEntityId), ColumnText(record, kCommentId));
}

sql::Record EntityManager::RecordByLocalComment(const LocalComment& comment) const {
  sql::Record record(local_comments_table_->fields());
  record.setString(kCommentId, comment.local_id());
  record.setString(kContent, comment.content());
  record.setString(kCommentCreatorUid, comment.creator());
  record.setString(kEntityId, comment.entity_id());
  record.setInteger(kCommentCreatedAt, comment.created_at());
  return record;
}

// Overwrites a row that has the same local id, whereas QueueNewComment looks for a free one. The
// result of the write is dropped, so the caller does not learn of a failure.
void EntityManager::SaveLocalCommentToCache(const LocalComment& comment) const {
  Guarded("SaveLocalCommentToCache", false, [&] {
    const sql::Record record = RecordByLocalComment(comment);
    const auto lock = ScopedLock();
    return local_comments_table_->addOrReplaceRecord(&record);
  });
}

// An empty condition selects every row. Both public fetches end here and differ only in the
// condition.
EntityManager::LocalComments EntityManager::ReadLocalComments(const std::string& condition) const {
  return ReadRows("FetchLocalCommentsFromCache", local_comments_table_.get(), condition,
                  &LocalCommentFromRecord);
}

EntityManager::LocalComments EntityManager::FetchLocalCommentsFromCache() const {
  return ReadLocalComments("");
}

EntityManager::LocalComments EntityManager::FetchLocalCommentsFromCacheByEntityId(
    const std::string& entity_id) const {
  return ReadLocalComments(Equals(kEntityId, entity_id));
}

void EntityManager::DeleteLocalCommentFromCacheById(const std::string& local_id) const {
  Guarded("DeleteLocalCommentFromCacheById", false, [&] {
    const auto lock = ScopedLock();
    return local_comments_table_->deleteRecords(Equals(kCommentId, local_id));
  });
}

void EntityManager::DeleteAllLocalCommentsFromCache() const {
  Guarded("DeleteAllLocalCommentsFromCache", false, [&] {
    const auto lock = ScopedLock();
    // The empty condition matches every row. In-flight marks are left alone, because the answers
    // to those posts are still to come and clear them.
    return local_comments_table_->deleteRecords("");
  });
}

// When SQLite fails, Guarded returns its second argument, here the comment as it came in.
// PostCommentForEntity then still posts it, under its original id.
LocalComment EntityManager::QueueNewComment(const LocalComment& comment) const {
  return Guarded("SaveLocalCommentToCache", comment, [&] {
    // Held over both the search and the insert, so no other holder of this lock can take the
    // chosen id in between.
    const auto lock = ScopedLock();
    std::string local_id = comment.local_id();
    // Two comments on one file in one second would share the id.
    for (int n = 2; local_comments_table_->open(Equals(kCommentId, local_id)) &&
                    local_comments_table_->recordCount() > 0;
         ++n) {
      // The suffix goes on the original id each time. With "local_f1100" and "local_f1100_2"
      // taken, n = 2 gives a taken id and n = 3 gives "local_f1100_3", not "local_f1100_2_3".
      local_id = comment.local_id() + "_" + std::to_string(n);
    }
    // A LocalComment has no setter for its id, so a new one is built. The id is not empty here, so
    // the constructor keeps it.
    const LocalComment queued(comment.creator(), comment.created_at(), comment.content(),
                              comment.entity_id(), local_id);
    const sql::Record record = RecordByLocalComment(queued);
    local_comments_table_->addOrReplaceRecord(&record);
    return queued;
  });
}

bool EntityManager::InFlight(const std::string& local_id) const {
  const std::lock_guard<std::mutex> lock(in_flight_mutex_);
  return in_flight_.count(local_id) > 0;
}

void EntityManager::AddInFlight(const std::string& local_id) const {
  const std::lock_guard<std::mutex> lock(in_flight_mutex_);
  // A multiset keeps one entry per post, so an id posted twice at once stays in flight until both
  // answers are in.
  in_flight_.insert(local_id);
}

void EntityManager::RemoveInFlight(const std::string& local_id) const {
  const std::lock_guard<std::mutex> lock(in_flight_mutex_);
  if (const auto found = in_flight_.find(local_id); found != in_flight_.end()) {
    // Erasing by iterator removes one entry, so {a, a} becomes {a}. Erasing by value would remove
    // both and hide the post that is still running.
    in_flight_.erase(found);
  }
}

void EntityManager::GetEntityById(const std::string& entity_id,
                                  WebApi::EntityCompletion completion) const {
  WebApi::Api()->GetEntityById(entity_id, std::move(completion));
}

void EntityManager::GetEntities(const std::string& creator_uid, Entity::Type kind, int page,
                                int size, WebApi::EntitiesCompletion completion) const {
  WebApi::Api()->GetEntities(creator_uid, kind, page, size, std::move(completion));
}

void EntityManager::GetEntitiesByChannelId(const std::string& conversation_id,
                                           ChannelType conversation_type, Entity::Type kind,
                                           const std::string& creator_uid, int page, int size,
                                           WebApi::EntitiesCompletion completion) const {
  WebApi::Api()->GetEntitiesByChannelId(conversation_id, conversation_type, kind, creator_uid, page,
                                        size, std::move(completion));
}

void EntityManager::PostUploadedEntityInfo(const std::string& conversation_id,
                                           ChannelType conversation_type, const std::string& title,
                                           const std::string& ext, int64_t size,
                                           const std::string& path,
                                           WebApiCompletion completion) const {
  WebApi::Api()->PostUploadedEntityInfo(conversation_id, conversation_type, title, ext, size, path,
                                        std::move(completion));
}

void EntityManager::ShareEntityToChannel(const std::string& entity_id,
                                         const std::string& channel_id,
                                         WebApiCompletion completion) const {
  // Channels and direct messages share this request; the type argument alone tells what kind of id
  // is passed.
  WebApi::Api()->PutSharedEntity(entity_id, channel_id, ChannelType::kChannel,
                                 std::move(completion));
}

void EntityManager::ShareEntityToIM(const std::string& entity_id, const std::string& im_id,
                                    WebApiCompletion completion) const {
  WebApi::Api()->PutSharedEntity(entity_id, im_id, ChannelType::kIM, std::move(completion));
}

void EntityManager::DeleteEnity(const std::string& entity_id, WebApiCompletion completion) const {
  WebApi::Api()->DeleteEntity(entity_id, std::move(completion));
}

void EntityManager::PostCommentForEntity(const std::string& content, const std::string& entity_id,
                                         WebApiCompletion completion) const {
  // Holding the shared pointer keeps the user alive while its uid is read. With no user the
  // creator is an empty string.
  const std::shared_ptr<const User> me = director()->me();
  // The empty last argument makes the constructor derive the local id from the file and the second
  // of writing.
  const LocalComment comment(me ? me->uid() : std::string(), Clock::NowSeconds(), content,
                             entity_id, "");
  // The row is written before the request goes out, so a failed post can be repeated later. The
  // returned comment is the one to post, as its id may have gained a suffix. A first post keeps
  // its row even on "NOT_FOUND"; a later resume then drops it if the answer is the same.
  Post(QueueNewComment(comment), /*remove_when_gone=*/false, std::move(completion));
}

void EntityManager::PostLocalComment(const LocalComment& comment,
                                     WebApiCompletion completion) const {
  // A queued comment whose file is gone would otherwise be sent again at every resume.
  Post(comment, /*remove_when_gone=*/true, std::move(completion));
}

void EntityManager::Post(const LocalComment& comment, bool remove_when_gone,
                         WebApiCompletion completion) const {
  // Marked before the request starts, because an answer that came first would find no mark to
  // clear and the id would then stay in flight.
  AddInFlight(comment.local_id());
  WebApi::Api()->PostCommentForEntity(
      comment.content(), comment.entity_id(),
      [this, generation = Director::Generation(), local_id = comment.local_id(), remove_when_gone,
       completion = std::move(completion)](bool ok, const std::string& error) {
        // Tested before the mark and the row are touched, so an answer meant for an earlier
        // session changes neither.
        if (SessionWasReplaced(generation)) return completion(false, kSessionReplacedError);
        // Cleared on failure too, or resume would skip the comment from then on. It happens before
        // the completion runs, so a completion that calls resume finds the id free.
        RemoveInFlight(local_id);
        // Any other error keeps the row for a later resume.
        if (ok || (remove_when_gone && error == kEntityNotFound)) {
          DeleteLocalCommentFromCacheById(local_id);
        }
        // The caller gets the server's own result: a row dropped for "NOT_FOUND" is still reported
        // as a failure.
        completion(ok, error);
      });
}

// Walks a list read beforehand that owns its comments, so rows deleted by answers during the loop
// do not disturb it.
void EntityManager::ResumeLocalCommentsNetworkQueue() const {
  for (const auto& comment : FetchLocalCommentsFromCache()) {
    // Without this test a comment still waiting for its answer would be posted a second time.
    if (InFlight(comment->local_id())) continue;
    PostLocalComment(*comment, [](bool, const std::string&) {});
  }
}

}  // namespace brixo
