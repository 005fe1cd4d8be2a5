#include "core/entity/entity_manager.h"

#include "core/utils/check.h"

namespace brixo {
namespace {

const char kLocalCommentsTbName[] = "localComments";

const char kCommentId[] = "commentID";
const char kContent[] = "content";
const char kCreatorUid[] = "creatorUID";
const char kEntityId[] = "entityID";
const char kCreatedAt[] = "createdAt";

const sql::Field definition_comment[] = {
    sql::Field(kCommentId, sql::kTypeText, sql::kFlagPrimaryKey),
    sql::Field(kContent, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(kCreatorUid, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(kEntityId, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(kCreatedAt, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(sql::kUseEnd),
};

}  // namespace

EntityManager::EntityManager(Director* director) : ObjectManager(director) {}

EntityManager::~EntityManager() = default;

bool EntityManager::InitOrDie() {
  sqlite3* handle = MainDatabaseHandler();
  if (!handle) return false;
  local_comments_table_ =
      std::make_unique<sql::Table>(handle, kLocalCommentsTbName, definition_comment);
  const bool success = CreateTableIfMissing(local_comments_table_.get(), "cid_idx", kCommentId);
  return BRIXO_CHECK(success);
}

bool EntityManager::UpdateTimestamp(long /*timestamp*/) const { return true; }

long EntityManager::LastTimestamp() const { return 0; }

}  // namespace brixo
