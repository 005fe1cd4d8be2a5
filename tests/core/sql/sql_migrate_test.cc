/*
 * Runs the start-up migration against real folders and checks what is left on disk afterwards. The
 * order is InitOrDie on a data root, which opens or creates Meta.db there, and then MigrateOrDie
 * or MigrateOrDieV2 with the wanted version, which clear old data and store that version. The
 * first removes the accounts file too, the second keeps it. The other tests set limits: links,
 * leftover journal files, roots that must be refused and roots that cannot be used.
 */
#include "core/sql/sql_migrate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/sql/meta_table.h"
#include "core/sql/record_set.h"
#include "core/sql/sql_database.h"
#include "core/utils/check.h"
#include "support/test_environment.h"

namespace brixo::test {
namespace {

namespace fs = std::filesystem;

// The temporary stream closes the file at the end of the statement. The folder must already exist,
// and the content is no SQLite database, only something to delete or keep.
void WriteFile(const std::string& path) { std::ofstream(path) << "data"; }

// A data root as an older layout left it: accounts and one team's user folder.
std::string OldDataRoot() {
  // The folder name and the closing slash both matter: InitOrDie refuses a root that lacks either,
  // as a test below shows.
  const std::string root = MakeTempDir("home") + "/Brixo/";
  fs::create_directories(root + "team/user");
  WriteFile(root + "Accounts.db");
  WriteFile(root + "team/user/Brixo.db");
  return root;
}

// Prepares a root as if an earlier start had stored this version. The connection is local, so
// SqlMigrate later opens the file with its own.
void StoreMetaVersion(const std::string& root, int version) {
  sql::Database database;
  database.open(root + "Meta.db");
  MetaTable(database.getHandle()).InitOrDie(version, version);
}

// Collects check failures for as long as it lives and then puts the previous handler back. The
// handler holds a pointer to this object, so the object must stay where it was built.
class SilencedChecks {
 public:
  SilencedChecks()
      : previous_(SetCheckHandler([this](const CheckFailure& f) { failures.push_back(f); })) {}
  ~SilencedChecks() { SetCheckHandler(previous_); }
  // Declared before previous_, so the list exists by the time the handler that appends to it is
  // installed.
  std::vector<CheckFailure> failures;

 private:
  CheckHandler previous_;
};

TEST(SqlMigrateTest, StartSequenceWipesAnOldRootOnce) {
  const std::string root = OldDataRoot();
  EXPECT_FALSE(SqlMigrate::IsMetaDatabaseExist(root));
  SqlMigrate migrate;
  ASSERT_TRUE(migrate.InitOrDie(root));
  EXPECT_TRUE(SqlMigrate::IsMetaDatabaseExist(root));
  ASSERT_TRUE(migrate.MigrateOrDie(10));
  EXPECT_EQ(FolderEntries(root), std::vector<std::string>{"Meta.db"});
  EXPECT_EQ(migrate.GetCurrentCacheVersion(), 10);
  EXPECT_FALSE(migrate.IsExpired(10));

  // A second object stands for the next program start: it must find version 10 in Meta.db and see
  // no reason to wipe again.
  SqlMigrate next_start;
  ASSERT_TRUE(next_start.InitOrDie(root));
  EXPECT_FALSE(next_start.IsExpired(10));
}

TEST(SqlMigrateTest, OlderVersionIsExpiredAndV2KeepsTheAccounts) {
  const std::string root = OldDataRoot();
  // The stored 9 is below the wanted 10, which makes the root expired; after the migration 10 is
  // stored and it no longer is.
  StoreMetaVersion(root, 9);
  SqlMigrate migrate;
  ASSERT_TRUE(migrate.InitOrDie(root));
  EXPECT_EQ(migrate.GetCurrentCacheVersion(), 9);
  EXPECT_TRUE(migrate.IsExpired(10));
  ASSERT_TRUE(migrate.MigrateOrDieV2(10));
  EXPECT_EQ(FolderEntries(root), (std::vector<std::string>{"Accounts.db", "Meta.db"}));
  EXPECT_FALSE(migrate.IsExpired(10));
}

TEST(SqlMigrateTest, AJournalLeftBesideTheUserDatabaseGoesWithIt) {
  const std::string root = OldDataRoot();
  const std::string user_database = root + "team/user/Brixo.db";
  // The placeholder holds plain text, which SQLite would reject as a database, so it has to go
  // before a real one is created under the same name.
  fs::remove(user_database);
  // An open connection keeps its journal files, as a killed process leaves them.
  sql::Database left_open;
  left_open.open(user_database);
  ASSERT_TRUE(left_open.useWriteAheadJournal());
  // The write makes SQLite create the -wal and -shm files that the test needs; the asserts below
  // make sure they are really there.
  sql::RecordSet(left_open.getHandle()).query("create table t (x TEXT)");
  ASSERT_TRUE(fs::exists(user_database + "-wal"));
  ASSERT_TRUE(fs::exists(user_database + "-shm"));

  SqlMigrate migrate;
  ASSERT_TRUE(migrate.InitOrDie(root));
  ASSERT_TRUE(migrate.MigrateOrDieV2(10));
  // Meta.db, open here, keeps the rollback journal: no journal file beside it.
  std::vector<std::string> left;
  // The walk is recursive, so a leftover in a subfolder, or the emptied folders themselves, would
  // also be listed.
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    left.push_back(fs::relative(entry.path(), root).string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Accounts.db", "Meta.db"}));
}

TEST(SqlMigrateTest, LinksLeadingOutOfTheRootStayAndTheirTargetsToo) {
  const std::string root = OldDataRoot();
  const std::string outside = MakeTempDir("outside");
  WriteFile(outside + "/precious");
  // One link sits directly in the root and stays. The other lies inside the team folder and
  // disappears with it, but the folder it points to must not be emptied.
  fs::create_directory_symlink(outside, root + "linked");
  fs::create_directory_symlink(outside, root + "team/user/linked");
  SqlMigrate migrate;
  ASSERT_TRUE(migrate.InitOrDie(root));
  ASSERT_TRUE(migrate.MigrateOrDie(10));
  EXPECT_EQ(FolderEntries(root), (std::vector<std::string>{"Meta.db", "linked"}));
  EXPECT_EQ(FolderEntries(outside), std::vector<std::string>{"precious"});
}

TEST(SqlMigrateTest, RefusesAnythingButTheDataRoot) {
  SilencedChecks checks;
  const std::string data = MakeTempDir("home") + "/Data/";
  fs::create_directories(data);
  WriteFile(data + "keep.txt");
  // This folder is never created, so the check further down can tell that a refused InitOrDie does
  // not create it either.
  const std::string no_slash = MakeTempDir("home") + "/Brixo";
  for (const std::string& folder : {data, no_slash, std::string("/")}) {
    SqlMigrate migrate;
    EXPECT_FALSE(migrate.InitOrDie(folder)) << folder;
    EXPECT_FALSE(migrate.MigrateOrDie(10)) << folder;
    EXPECT_FALSE(migrate.MigrateOrDieV2(10)) << folder;
    // No version was read, so nothing is old.
    EXPECT_FALSE(migrate.IsExpired(10));
  }
  EXPECT_EQ(FolderEntries(data), std::vector<std::string>{"keep.txt"});
  EXPECT_FALSE(fs::exists(no_slash));
  // At least one failure for each of the three folders; how many one refusal reports is left open.
  EXPECT_GE(checks.failures.size(), 3u);

  const size_t before = checks.failures.size();
  // An empty root is turned down quietly, with no check failure. Joined with the file name it
  // would mean the working directory, so Meta.db must not appear there.
  SqlMigrate empty;
  EXPECT_FALSE(empty.InitOrDie(""));
  EXPECT_FALSE(fs::exists("Meta.db"));
  EXPECT_EQ(checks.failures.size(), before);
}

TEST(SqlMigrateTest, UnusableRootsFailWithoutACrash) {
  SilencedChecks checks;
  const std::string parent = MakeTempDir("home");
  // A plain file takes the place of the root folder, so no database can be created below it.
  WriteFile(parent + "/Brixo");
  SqlMigrate over_file;
  EXPECT_FALSE(over_file.InitOrDie(parent + "/Brixo/"));
  EXPECT_EQ(over_file.GetCurrentCacheVersion(), -1);
  ASSERT_FALSE(checks.failures.empty());
  EXPECT_EQ(checks.failures[0].function, "InitOrDie");

  // The root vanishes between start and migration: it cannot be listed.
  const std::string root = OldDataRoot();
  SqlMigrate migrate;
  ASSERT_TRUE(migrate.InitOrDie(root));
  // Dropping the closing slash lets the suffix join the folder name: Brixo/ becomes Brixo-moved.
  fs::rename(root, root.substr(0, root.size() - 1) + "-moved");
  EXPECT_FALSE(migrate.MigrateOrDie(10));
  // After the failed migration the version is -1, which counts as unknown and not as older than
  // 10.
  EXPECT_FALSE(migrate.IsExpired(10));
  EXPECT_EQ(migrate.GetCurrentCacheVersion(), -1);
}

}  // namespace
}  // namespace brixo::test
