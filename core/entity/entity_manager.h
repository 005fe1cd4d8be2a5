#ifndef BRIXO_CORE_ENTITY_ENTITY_MANAGER_H_
#define BRIXO_CORE_ENTITY_ENTITY_MANAGER_H_

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/api/web_api.h"
#include "core/channel/channel.h"
#include "core/director/object_manager.h"
#include "core/entity/entity.h"
#include "core/entity/local_comment.h"
#include "core/sql/table.h"

namespace brixo {

// Files and comments; keeps only the comments the server has not accepted
// yet, in "localComments". Keeps no time stamp. File operations hand their
// completion to the web API as it is.
class EntityManager : public ObjectManager {
 public:
  explicit EntityManager(Director* director);
  ~EntityManager() override;

  // Creates "localComments" when missing; throws sql::Exception when SQLite fails.
  bool InitOrDie();

  // Stores nothing.
  bool UpdateTimestamp(long timestamp) const override;
  long LastTimestamp() const override;

  using LocalComments = std::vector<std::unique_ptr<LocalComment>>;

  // ---- Comment queue.
  void SaveLocalCommentToCache(const LocalComment& comment) const;
  LocalComments FetchLocalCommentsFromCache() const;
  LocalComments FetchLocalCommentsFromCacheByEntityId(const std::string& entity_id) const;
  void DeleteLocalCommentFromCacheById(const std::string& local_id) const;
  void DeleteAllLocalCommentsFromCache() const;

  // ---- Files.
  void GetEntityById(const std::string& entity_id, WebApi::EntityCompletion completion) const;
  // An empty creator and kind 0 ask for every file; the total is -1 on failure.
  void GetEntities(const std::string& creator_uid, Entity::Type kind, int page, int size,
                   WebApi::EntitiesCompletion completion) const;
  void GetEntitiesByChannelId(const std::string& conversation_id, ChannelType conversation_type,
                              Entity::Type kind, const std::string& creator_uid, int page, int size,
                              WebApi::EntitiesCompletion completion) const;
  void PostUploadedEntityInfo(const std::string& conversation_id, ChannelType conversation_type,
                              const std::string& title, const std::string& ext, int64_t size,
                              const std::string& path, WebApiCompletion completion) const;
  void ShareEntityToChannel(const std::string& entity_id, const std::string& channel_id,
                            WebApiCompletion completion) const;
  void ShareEntityToIM(const std::string& entity_id, const std::string& im_id,
                       WebApiCompletion completion) const;
  void DeleteEnity(const std::string& entity_id, WebApiCompletion completion) const;

  // ---- Comments.
  // Queues the comment before posting it; the row goes once the server has it.
  void PostCommentForEntity(const std::string& content, const std::string& entity_id,
                            WebApiCompletion completion) const;
  // Posts a queued comment; its row also goes when the file is gone ("NOT_FOUND").
  void PostLocalComment(const LocalComment& comment, WebApiCompletion completion) const;
  // Posts every queued comment that is not being posted already.
  void ResumeLocalCommentsNetworkQueue() const;

 private:
  static std::unique_ptr<LocalComment> LocalCommentFromRecord(const sql::Record& record);
  sql::Record RecordByLocalComment(const LocalComment& comment) const;
  LocalComments ReadLocalComments(const std::string& condition) const;
  // Queues a new comment under the first free local id: the comment's own,
  // else with "_2", "_3", ... appended. Returns the comment as queued.
  LocalComment QueueNewComment(const LocalComment& comment) const;
  // Posts; the row goes on success, and on "NOT_FOUND" when `remove_when_gone`.
  void Post(const LocalComment& comment, bool remove_when_gone, WebApiCompletion completion) const;

  bool InFlight(const std::string& local_id) const;
  void AddInFlight(const std::string& local_id) const;
  void RemoveInFlight(const std::string& local_id) const;

  std::unique_ptr<sql::Table> local_comments_table_;
  // Local ids whose post has not come back yet, once per post.
  mutable std::multiset<std::string> in_flight_;
  mutable std::mutex in_flight_mutex_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_ENTITY_ENTITY_MANAGER_H_
