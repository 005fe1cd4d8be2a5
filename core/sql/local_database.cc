#include "core/sql/local_database.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

#include "core/sql/field.h"
#include "core/sql/local_file_notices.h"
#include "core/sql/record_set.h"
#include "core/sql/sql_database.h"
#include "core/sql/sql_exception.h"
#include "core/utils/clock.h"
#include "core/utils/file_utils.h"
#include "core/utils/log.h"

namespace brixo {
namespace {

// SQLite keeps uncommitted and not yet checkpointed pages beside the file:
// they belong to it and move with it.
const char* const kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

// One page walk: finds a cut file or a damaged page without reading every row.
bool PassesQuickCheck(sql::Database& database) {
  const sql::FieldSet result(std::vector<sql::Field>{sql::Field("quick_check", sql::kTypeText)});
  sql::RecordSet check(database.getHandle(), result);
  check.query("PRAGMA quick_check(1)");
  const sql::Value* value = check.getTopRecordFirstValue();
  return value != nullptr && value->asString() == "ok";
}

// Opens and reads the file; false when what it holds is not a sound database.
bool OpenReadable(sql::Database& database, const std::string& path) {
  try {
    database.open(path);
    return PassesQuickCheck(database);
  } catch (const sql::Exception& failure) {
    if (!LocalDatabase::IsDamage(failure)) throw;
    log_error("%s: %s", path.c_str(), failure.msg().c_str());
    return false;
  }
}

std::string UtcStamp() {
  const time_t seconds = static_cast<time_t>(Clock::NowSeconds());
  tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
  return text;
}

// A free name: a second damage within the same second must not overwrite the first.
std::string FreeSetAsidePath(const std::string& path) {
  const std::string base = path + ".damaged-" + UtcStamp();
  std::string candidate = base;
  for (int n = 2; FileUtils::SharedFileUtils()->IsFileExist(candidate); ++n) {
    candidate = base + "-" + std::to_string(n);
  }
  return candidate;
}

std::string ParentFolder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The nearest folder above `path` that exists: where a missing one would be made.
std::string NearestExistingFolder(std::string path) {
  const FileUtils* files = FileUtils::SharedFileUtils();
  while (path.size() > 1 && !files->IsDirectoryExist(path)) path = ParentFolder(path);
  return path;
}

bool IsDiskFull(const sql::Exception& failure) {
  const int error = failure.system_errno();
  return failure.code() == SQLITE_FULL || error == ENOSPC || error == EFBIG || error == EDQUOT;
}

LocalFileFailure::Reason ReasonForErrno(int error) {
  if (error == EROFS) return LocalFileFailure::Reason::kReadOnly;
  if (error == EACCES || error == EPERM) return LocalFileFailure::Reason::kNoPermission;
  return LocalFileFailure::Reason::kOther;
}

// SQLite does not always keep the system's error behind an I/O failure: a
// small write of our own beside the file finds it again. 0 when it succeeds.
int ProbeWriteError(const std::string& folder) {
  std::string probe = folder + "/.write-probe-XXXXXX";
  const int fd = mkstemp(probe.data());
  if (fd < 0) return errno;
  const std::string block(4096, '\0');
  int error = 0;
  for (int i = 0; i < 16 && error == 0; ++i) {
    if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) {
      error = errno != 0 ? errno : ENOSPC;
    }
  }
  close(fd);
  unlink(probe.c_str());
  return error;
}

}  // namespace

LocalDatabase::Opened LocalDatabase::Open(sql::Database& database, const std::string& path) {
  if (OpenReadable(database, path)) return Opened::kAsFound;
  Replace(database, path);
  return Opened::kFreshInPlaceOfDamaged;
}

void LocalDatabase::Replace(sql::Database& database, const std::string& path) {
  // The file is set aside as it was, its log beside it.
  CloseLeavingLog(database);
  if (SetAside(path).empty()) {
    const int error = errno;
    throw sql::Exception("LocalDatabase: cannot set aside " + path, SQLITE_CANTOPEN, error);
  }
  database.open(path);
}

void LocalDatabase::CloseLeavingLog(sql::Database& database) {
  if (sqlite3* handle = database.getHandle()) {
    sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  }
  database.close();
}

std::string LocalDatabase::SetAside(const std::string& path) {
  const std::string set_aside = FreeSetAsidePath(path);
  if (std::rename(path.c_str(), set_aside.c_str()) != 0) {
    const int error = errno;
    log_error("Cannot set aside %s", path.c_str());
    errno = error;
    return std::string();
  }
  for (const char* suffix : kCompanionSuffixes) {
    const std::string companion = path + suffix;
    if (FileUtils::SharedFileUtils()->IsFileExist(companion)) {
      std::rename(companion.c_str(), (set_aside + suffix).c_str());
    }
  }
  log_warning("Set aside the damaged %s as %s", path.c_str(), set_aside.c_str());
  LocalFileNotices::Add(SetAsideFile{path, set_aside});
  return set_aside;
}

bool LocalDatabase::IsDamage(const sql::Exception& failure) {
  return failure.code() == SQLITE_NOTADB || failure.code() == SQLITE_CORRUPT;
}

LocalFileFailure LocalDatabase::Describe(const sql::Exception& failure, const std::string& path) {
  const std::string folder = ParentFolder(path);
  if (IsDiskFull(failure)) return LocalFileFailure{LocalFileFailure::Reason::kDiskFull, folder, ""};
  const std::string existing = NearestExistingFolder(folder);
  if (access(existing.c_str(), W_OK) != 0) {
    const LocalFileFailure::Reason reason = ReasonForErrno(errno);
    if (reason != LocalFileFailure::Reason::kOther) return LocalFileFailure{reason, existing, ""};
  }
  if (failure.code() == SQLITE_READONLY) {
    return LocalFileFailure{LocalFileFailure::Reason::kReadOnly, folder, ""};
  }
  int error = failure.system_errno();
  if (error == 0 && failure.code() == SQLITE_IOERR) error = ProbeWriteError(existing);
  if (error == ENOSPC || error == EFBIG || error == EDQUOT) {
    return LocalFileFailure{LocalFileFailure::Reason::kDiskFull, folder, ""};
  }
  const LocalFileFailure::Reason reason = ReasonForErrno(error);
  return LocalFileFailure{reason, folder,
                          reason == LocalFileFailure::Reason::kOther ? failure.msg() : ""};
}

}  // namespace brixo
