#include "core/im/im_manager.h"

#include "core/director/director.h"
#include "core/utils/check.h"

namespace brixo {
namespace {

const char kImTimeStampKey[] = "im_last_time_stamp";

const char kSessionsTbName[] = "sessions";

const char kImId[] = "IMID";
const char kImFromUid[] = "fromUid";
const char kImToUid[] = "toUid";
const char kCreatedAt[] = "createdAt";
const char kCreatorUid[] = "creatorUid";
const char kStarred[] = "starred";

const sql::Field definition_ims[] = {
    sql::Field(kImId, sql::kTypeText, sql::kFlagPrimaryKey),
    sql::Field(kImFromUid, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(kImToUid, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(kCreatedAt, sql::kTypeInteger),
    sql::Field(kCreatorUid, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(kStarred, sql::kTypeBool),
    sql::Field(sql::kUseEnd),
};

}  // namespace

IMManager::IMManager(Director* director) : ObjectManager(director) {}

IMManager::~IMManager() = default;

IMManager* IMManager::DefaultManager() {
  Director* director = Director::DefaultDirector();
  return director ? director->im_manager() : nullptr;
}

bool IMManager::InitOrDie() {
  sqlite3* handle = MainDatabaseHandler();
  if (!handle) return false;
  sessions_table_ = std::make_unique<sql::Table>(handle, kSessionsTbName, definition_ims);
  const bool success = CreateTableIfMissing(sessions_table_.get(), "im_idx", kImId);
  return BRIXO_CHECK(success);
}

bool IMManager::UpdateTimestamp(long timestamp) const {
  return UpdateTimestampForKey(timestamp, kImTimeStampKey);
}

long IMManager::LastTimestamp() const { return LastTimestampForKey(kImTimeStampKey); }

}  // namespace brixo
