/*
 * Fronts the core's cache migration: the shared instance opens the version store in the data root,
 * then compares with or migrates to the version fixed below. The v1 test is static, so it can look
 * at the folder before that store exists.
 */
#include "cocoa/BXCSQLMigrate.h"

#include <string>

#include "cocoa/BXCTypes.h"
#include "core/sql/sql_migrate.h"
#include "core/utils/file_utils.h"

namespace {

// Used by both the expiry test and the migration, so the two cannot disagree.
constexpr int kCacheVersion = 10;

std::string DataRootFolder() {
  return brixo::FileUtils::SharedFileUtils()->PreferredDocumentPath() + "/";
}

}  // namespace

BXCSQLMigrate::BXCSQLMigrate() : nativeHandler_(std::make_unique<brixo::SqlMigrate>()) {
  nativeHandler_->InitOrDie(DataRootFolder());
}

BXCSQLMigrate::~BXCSQLMigrate() = default;

std::shared_ptr<BXCSQLMigrate> BXCSQLMigrate::sharedInstance() {
  static const std::shared_ptr<BXCSQLMigrate> shared(new BXCSQLMigrate());
  return shared;
}

bool BXCSQLMigrate::isV1() {
  const std::string folder = DataRootFolder();
  const bool exists = brixo::SqlMigrate::IsMetaDatabaseExist(folder);
  BXC_LOG("Database exists %s (v1) ? %d", folder.c_str(), exists);
  return !exists;
}

bool BXCSQLMigrate::isExpired() const { return nativeHandler_->IsExpired(kCacheVersion); }

void BXCSQLMigrate::migrate() { nativeHandler_->MigrateOrDie(kCacheVersion); }
