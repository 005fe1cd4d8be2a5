/*
 * Checks two process-wide fronts against real files under the data root: the migration that keeps
 * a version number in Meta.db and wipes an outdated cache, and the account store in Accounts.db. A
 * second database connection reads and alters the stored version from outside the migration, while
 * the account test drives the clock by hand to fix the order of registrations. Both tests start by
 * expecting an untouched or empty store, so what they leave on disk matters to later tests in the
 * process.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cocoa/BXCAccountManager.h"
#include "cocoa/BXCSQLMigrate.h"
#include "cocoa/BXCTeam.h"
#include "core/sql/meta_table.h"
#include "core/sql/sql_database.h"
#include "core/utils/clock.h"
#include "core/utils/file_utils.h"
#include "support/test_environment.h"

// The fronts are process-wide and both work in the one data root of the test
// process, so each test reads only what it wrote itself.

namespace brixo::test {
namespace {

namespace fs = std::filesystem;

std::string DataRoot() { return FileUtils::SharedFileUtils()->PreferredDocumentPath(); }

// A second connection to "Meta.db"; opening the table keeps a stored row.
class MetaDatabase {
 public:
  MetaDatabase() {
    database_.open(DataRoot() + "/Meta.db");
    table_ = std::make_unique<MetaTable>(database_.getHandle());
    table_->InitOrDie(0, 0);
  }
  MetaTable& table() { return *table_; }

 private:
  sql::Database database_;
  // Declared after database_ because it works on that connection's handle: members are destroyed
  // in reverse order, so the table goes first.
  std::unique_ptr<MetaTable> table_;
};

// The temporary lives to the end of the full expression, so its connection is still there while
// the version is read.
int StoredVersion() { return MetaDatabase().table().GetVersion(); }

TEST(BXCSQLMigrateTest, FirstStartThenAnOlderCacheIsWiped) {
  // Must be asked before sharedInstance(), which creates Meta.db and ends the first-start state.
  ASSERT_TRUE(BXCSQLMigrate::isV1());
  EXPECT_FALSE(fs::exists(DataRoot() + "/Meta.db"));

  const auto migrate = BXCSQLMigrate::sharedInstance();
  EXPECT_FALSE(BXCSQLMigrate::isV1());
  EXPECT_EQ(StoredVersion(), 10);
  EXPECT_FALSE(migrate->isExpired());

  // One below the current 10, which is enough to count as expired.
  MetaDatabase().table().SetVersion(9);
  EXPECT_TRUE(migrate->isExpired());
  fs::create_directories(DataRoot() + "/t1_u1/Voice");
  std::ofstream(DataRoot() + "/t1_u1/Brixo.db") << "old";
  std::ofstream(DataRoot() + "/Accounts.db") << "old";
  migrate->migrate();
  EXPECT_EQ(FolderEntries(DataRoot()), (std::vector<std::string>{"Meta.db"}));
  EXPECT_EQ(StoredVersion(), 10);
  EXPECT_FALSE(migrate->isExpired());
}

std::vector<std::string> TeamIds(const std::vector<std::shared_ptr<BXCTeam>>& teams) {
  std::vector<std::string> ids;
  for (const auto& team : teams) ids.push_back(team->teamID());
  return ids;
}

TEST(BXCAccountManagerTest, RemembersTeamsOldestFirstAndTheLastOne) {
  int64_t now = 1'700'000'000'000;
  Clock::SetSource([&now] { return now; });
  const auto accounts = BXCAccountManager::sharedManager();
  EXPECT_TRUE(fs::exists(DataRoot() + "/Accounts.db"));
  EXPECT_TRUE(accounts->fetchRegisteredTeams().empty());
  EXPECT_EQ(accounts->lastTeamID(), "");

  accounts->registerWithTeam(*BXCTeam::createWithTeamID("ta", "O'Hara's \"A\" team", "alpha"),
                             "ann");
  now += 1000;
  accounts->registerWithTeam(*BXCTeam::createWithTeamID("tb", "B", "beta"), "bob");
  // The clock source holds a reference to the local `now`, so it has to go before the test
  // returns.
  Clock::SetSource(nullptr);

  const auto teams = accounts->fetchRegisteredTeams();
  EXPECT_EQ(TeamIds(teams), (std::vector<std::string>{"ta", "tb"}));
  EXPECT_EQ(teams[0]->name(), "O'Hara's \"A\" team");
  EXPECT_EQ(teams[0]->subdomain(), "alpha");
  EXPECT_EQ(accounts->lastTeamID(), "tb");
  EXPECT_EQ(accounts->usernameForTeamID("ta"), "ann");
  EXPECT_EQ(accounts->subdomainForTeamID("tb"), "beta");
  EXPECT_EQ(accounts->usernameForTeamID("nobody"), "");
  EXPECT_EQ(accounts->subdomainForTeamID("nobody"), "");

  accounts->unregisterWithTeamID("tb");
  EXPECT_EQ(TeamIds(accounts->fetchRegisteredTeams()), (std::vector<std::string>{"ta"}));
  // With the newest team gone, the last team falls back to the one registered before it.
  EXPECT_EQ(accounts->lastTeamID(), "ta");
  accounts->unregisterWithTeamID("ta");
}

}  // namespace
}  // namespace brixo::test
