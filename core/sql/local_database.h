#ifndef BRIXO_CORE_SQL_LOCAL_DATABASE_H_
#define BRIXO_CORE_SQL_LOCAL_DATABASE_H_

#include <string>

namespace sql {
class Database;
class Exception;
}  // namespace sql

namespace brixo {

// Why a local database could not be opened or written, in terms the user
// can act on.
struct LocalFileFailure {
  enum class Reason { kReadOnly, kNoPermission, kDiskFull, kOther };
  Reason reason = Reason::kOther;
  // The folder the user has to look at.
  std::string folder;
  // SQLite's own text, for kOther.
  std::string detail;
};

// Opens the local database files. The user's data is never deleted: a file
// that cannot be read as a database is renamed beside itself, kept, and
// reported to LocalFileNotices.
class LocalDatabase {
 public:
  // What Open found at the path.
  enum class Opened { kAsFound, kFreshInPlaceOfDamaged };
  // Opens `path` into `database`; a damaged file is set aside and a fresh one
  // opened in its place. Throws sql::Exception for every other failure (a
  // read-only folder, a full disk), and when a damaged file cannot be moved.
  static Opened Open(sql::Database& database, const std::string& path);
  // Closes `database`, sets the file aside and opens a fresh one; throws as Open.
  // Closes `database` leaving its write-ahead log for the next open to read:
  // the close neither copies the log into the file nor waits for the disk.
  static void CloseLeavingLog(sql::Database& database);
  static void Replace(sql::Database& database, const std::string& path);
  // Renames `path` and its journal files to `path` + ".damaged-<UTC time>";
  // returns the new path of `path`, or empty when it could not be renamed.
  static std::string SetAside(const std::string& path);
  // True when the failure says the file's content is not a sound database.
  static bool IsDamage(const sql::Exception& failure);
  static LocalFileFailure Describe(const sql::Exception& failure, const std::string& path);
};

}  // namespace brixo

#endif  // BRIXO_CORE_SQL_LOCAL_DATABASE_H_
