#include "core/service/service_manager.h"

#include "core/director/director.h"
#include "core/utils/check.h"

namespace brixo {
namespace {

const char kServiceTimestampKey[] = "service_ts";

const char kServicesTbName[] = "services";

const char kServiceId[] = "serviceID";
const char kServiceDisplayName[] = "displayName";
const char kServiceAvatarUrl[] = "avatarURL";

const sql::Field definition_services[] = {
    sql::Field(kServiceId, sql::kTypeText, sql::kFlagPrimaryKey),
    sql::Field(kServiceDisplayName, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(kServiceAvatarUrl, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(sql::kUseEnd),
};

}  // namespace

ServiceManager::ServiceManager(Director* director) : ObjectManager(director) {}

ServiceManager::~ServiceManager() = default;

ServiceManager* ServiceManager::DefaultManager() {
  Director* director = Director::DefaultDirector();
  return director ? director->service_manager() : nullptr;
}

bool ServiceManager::InitOrDie() {
  sqlite3* handle = MainDatabaseHandler();
  if (!handle) return false;
  services_table_ = std::make_unique<sql::Table>(handle, kServicesTbName, definition_services);
  const bool success = CreateTableIfMissing(services_table_.get(), "service_idx", kServiceId);
  return BRIXO_CHECK(success);
}

bool ServiceManager::UpdateTimestamp(long timestamp) const {
  return UpdateTimestampForKey(timestamp, kServiceTimestampKey);
}

long ServiceManager::LastTimestamp() const { return LastTimestampForKey(kServiceTimestampKey); }

}  // namespace brixo
