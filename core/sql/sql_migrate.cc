#include "core/sql/sql_migrate.h"

#include "core/sql/local_database.h"
#include "core/sql/sql_exception.h"
#include "core/utils/check.h"
#include "core/utils/file_utils.h"
#include "core/utils/log.h"

namespace brixo {
namespace {

const char kMetaDatabaseName[] = "Meta.db";
const char kAccountsDatabaseName[] = "Accounts.db";
const char kDataRootName[] = "Brixo";
constexpr int kCacheVersion = 10;

// The wipe deletes everything below the folder, so it must be our own data
// root: a path whose last component is "Brixo", written with the trailing '/'.
bool IsDataRoot(const std::string& folder) {
  if (folder.size() < 2 || folder.back() != '/') return false;
  const std::string path = folder.substr(0, folder.size() - 1);
  const size_t slash = path.rfind('/');
  return path.substr(slash == std::string::npos ? 0 : slash + 1) == kDataRootName;
}

// A stored version this layout can read: written at all, and not by a layout
// that declares itself unreadable to this one.
bool HoldsUsableVersion(sqlite3* handle) {
  if (!MetaTable::DoesTableExist(handle)) return false;
  MetaTable stored(handle);
  stored.InitOrDie(kCacheVersion, kCacheVersion);
  const int compatible_version = stored.GetCompatibleVersion();
  return stored.GetVersion() >= 0 && compatible_version >= 0 && compatible_version <= kCacheVersion;
}

bool Check(bool success, const char* function, int line) {
  return CheckResult(success, function, __FILE__, line, "success");
}

}  // namespace

SqlMigrate::SqlMigrate() = default;

SqlMigrate::~SqlMigrate() = default;

bool SqlMigrate::InitOrDie(const std::string& folder) {
  folder_ = folder;
  if (folder_.empty()) return false;
  if (!BRIXO_CHECK(IsDataRoot(folder_))) return false;
  FileUtils* files = FileUtils::SharedFileUtils();
  if (!files->IsDirectoryExist(folder_)) files->CreateFolderAtPath(folder_.c_str());
  return OpenMetaDatabase("InitOrDie");
}

bool SqlMigrate::OpenMetaDatabase(const char* function) {
  meta_table_.reset();
  database_ = std::make_unique<sql::Database>();
  const std::string path = folder_ + kMetaDatabaseName;
  const bool existed = FileUtils::SharedFileUtils()->IsFileExist(path);
  bool success = false;
  try {
    const bool replaced =
        LocalDatabase::Open(*database_, path) == LocalDatabase::Opened::kFreshInPlaceOfDamaged;
    // A version that cannot be read is no old version: the data it describes
    // stays, and only this file is started again.
    if (existed && !replaced && !HoldsUsableVersion(database_->getHandle())) {
      LocalDatabase::Replace(*database_, path);
    }
    success = true;
  } catch (const sql::Exception& e) {
    log_error("SqlMigrate: %s", e.msg().c_str());
  }
  if (!Check(success, function, __LINE__)) {
    database_.reset();
    return false;
  }
  meta_table_ = std::make_unique<MetaTable>(database_->getHandle());
  success = meta_table_->InitOrDie(kCacheVersion, kCacheVersion);
  return Check(success, function, __LINE__);
}

bool SqlMigrate::IsMetaDatabaseExist(const std::string& folder) {
  return FileUtils::SharedFileUtils()->IsFileExist(folder + kMetaDatabaseName);
}

bool SqlMigrate::IsExpired(int version) const {
  // Only a version that was read can be old.
  const int stored = GetCurrentCacheVersion();
  return stored >= 0 && stored < version;
}

int SqlMigrate::GetCurrentCacheVersion() const {
  return meta_table_ ? meta_table_->GetVersion() : -1;
}

bool SqlMigrate::MigrateOrDie(int /*version*/) { return Migrate("MigrateOrDie", {}); }

bool SqlMigrate::MigrateOrDieV2(int /*version*/) {
  return Migrate("MigrateOrDieV2", {kAccountsDatabaseName});
}

bool SqlMigrate::Migrate(const char* function, const std::vector<std::string>& keep) {
  if (!CheckResult(IsDataRoot(folder_), function, __FILE__, __LINE__, "IsDataRoot(folder_)")) {
    return false;
  }
  // The version table works on the database's handle: it goes first.
  meta_table_.reset();
  database_.reset();
  if (!FileUtils::SharedFileUtils()->RemoveAllFilesInDirectory(folder_, keep)) return false;
  return OpenMetaDatabase(function);
}

}  // namespace brixo
