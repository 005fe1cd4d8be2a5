/*
 * Exercises the account registry on a database file in a temporary folder. The fixture fixes the
 * clock, since registration times decide the listing order, and some tests reopen the registry to
 * see what survives a restart. RawAccounts opens the same Accounts.db on its own to read stored
 * rows or plant damaged ones. The remaining tests cover failed openings, a missing root folder and
 * the slot that holds the shared registry.
 */
#include "core/account/account_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/sql/kv_table.h"
#include "core/sql/sql_database.h"
#include "core/user/team.h"
#include "core/utils/clock.h"
#include "support/check_capture.h"
#include "support/log_capture.h"
#include "support/test_environment.h"

namespace brixo {
namespace {

constexpr int64_t kT0 = 1700000000;

const Team kAcme("t1", "acme", "Acme");
const Team kBeta("t2", "beta", "Beta");

// A second connection to "Accounts.db", to write or read rows behind the registry's back.
class RawAccounts {
 public:
  explicit RawAccounts(const std::string& root) {
    database_.open(root + "/Accounts.db");
    table_ = std::make_unique<KvTable>(database_.getHandle());
    table_->InitOrDie();
  }
  KvTable& table() { return *table_; }

 private:
  // Declared before `table_`, which works on its handle. Members are destroyed in reverse order,
  // so the table goes first.
  sql::Database database_;
  std::unique_ptr<KvTable> table_;
};

class AccountManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetNow(kT0);
    // The last folder doesn't exist yet; opening the registry creates it.
    root_ = test::MakeTempDir("accounts") + "/Brixo";
    accounts_ = OpenRegistry();
  }
  // The clock source is shared by the whole process, and a fixed time left in place would carry
  // over into later tests.
  void TearDown() override { Clock::SetSource(nullptr); }

  std::unique_ptr<AccountManager> OpenRegistry() const {
    auto accounts = std::make_unique<AccountManager>(root_);
    EXPECT_TRUE(accounts->InitOrDie());
    return accounts;
  }

  // Takes seconds, while the clock source returns milliseconds: kT0 becomes 1700000000000. Time
  // then stands still until the next call, so registrations made in between get the same time.
  static void SetNow(int64_t seconds) {
    Clock::SetSource([seconds] { return seconds * 1000; });
  }

  std::vector<std::string> ListedIds() const {
    std::vector<std::string> ids;
    for (const auto& team : accounts_->RegisteredSubdomains()) ids.push_back(team->id());
    return ids;
  }

  std::string root_;
  std::unique_ptr<AccountManager> accounts_;
};

TEST_F(AccountManagerTest, StoresTheRecordByteForByte) {
  accounts_->Register(kAcme, "u1");

  std::string record;
  ASSERT_TRUE(RawAccounts(root_).table().Get("t1", &record));
  // The stored form is fixed to the byte: keys in alphabetical order, a blank after each colon and
  // comma, and the time as text in seconds rather than as a number.
  EXPECT_EQ(record, R"({"reg_time": "1700000000", "team_domain": "acme", "team_id": "t1", )"
                    R"("team_name": "Acme", "username": "u1"})");
}

TEST_F(AccountManagerTest, ListsOldestFirstAndRemembersTheLastTeam) {
  EXPECT_EQ(accounts_->LastTeamId(), "");
  EXPECT_TRUE(accounts_->RegisteredSubdomains().empty());

  accounts_->Register(kAcme, "ann");
  SetNow(kT0 + 1);
  accounts_->Register(kBeta, "bob");
  EXPECT_EQ(ListedIds(), (std::vector<std::string>{"t1", "t2"}));
  EXPECT_EQ(accounts_->LastTeamId(), "t2");

  // Registering again renews the time and moves the row last.
  SetNow(kT0 + 2);
  accounts_->Register(kAcme, "ann");
  // t1 now carries kT0 + 2 against kT0 + 1 for t2, and its row has moved as well, so the row order
  // and the listing agree.
  EXPECT_EQ(accounts_->AllTeamIds(), (std::vector<std::string>{"t2", "t1"}));
  EXPECT_EQ(ListedIds(), (std::vector<std::string>{"t2", "t1"}));
  EXPECT_EQ(accounts_->LastTeamId(), "t1");

  // Survives a restart.
  accounts_ = OpenRegistry();
  EXPECT_EQ(ListedIds(), (std::vector<std::string>{"t2", "t1"}));
  EXPECT_EQ(accounts_->UsernameForTeamId("t2"), "bob");
  EXPECT_EQ(accounts_->SubdomainForTeamId("t2"), "beta");
  ASSERT_NE(accounts_->TeamForTeamId("t1"), nullptr);
  EXPECT_TRUE(accounts_->TeamForTeamId("t1")->Equals(kAcme));
}

// The clock stands still, so all three times are equal. The expected order t3, t1, t2 is that of
// registration and not of the ids.
TEST_F(AccountManagerTest, TeamsRegisteredInOneSecondKeepTheirRowOrder) {
  const std::vector<Team> teams = {Team("t3", "c", "C"), Team("t1", "a", "A"),
                                   Team("t2", "b", "B")};
  for (const Team& team : teams) accounts_->Register(team, "u");
  EXPECT_EQ(ListedIds(), (std::vector<std::string>{"t3", "t1", "t2"}));
}

TEST_F(AccountManagerTest, UnregisteringMovesTheLastMarkOnlyWhenItNamesTheTeam) {
  accounts_->Register(kAcme, "ann");
  SetNow(kT0 + 1);
  accounts_->Register(kBeta, "bob");

  // An unknown id changes neither the rows nor the last team.
  accounts_->Unregister("nobody");
  EXPECT_EQ(accounts_->AllTeamIds(), (std::vector<std::string>{"t1", "t2"}));
  EXPECT_EQ(accounts_->LastTeamId(), "t2");

  accounts_->Unregister("t1");
  EXPECT_EQ(accounts_->LastTeamId(), "t2");
  // Registering t1 again makes it the last team, so the next removal hits the team that the mark
  // names.
  accounts_->Register(kAcme, "ann");

  accounts_->Unregister("t1");
  // The mark is a row of the same table under the key "last_team", and it goes away with the team
  // it names. Only the presence of the row matters here, so no value is asked for.
  EXPECT_FALSE(RawAccounts(root_).table().Get("last_team", nullptr));
  EXPECT_EQ(accounts_->LastTeamId(), "t2") << "falls back to the earliest row";

  accounts_->Unregister("t2");
  EXPECT_EQ(accounts_->LastTeamId(), "");
  EXPECT_EQ(accounts_->UsernameForTeamId("t2"), "");
  EXPECT_EQ(accounts_->SubdomainForTeamId("t2"), "");
  EXPECT_EQ(accounts_->TeamForTeamId("t2"), nullptr);
}

TEST_F(AccountManagerTest, FreeTextRoundTrips) {
  // Single quotes would break SQL put together without binding or escaping, and double quotes
  // would break JSON written without escapes.
  const Team team("t'1", "o'brien", R"(Bob's "Best" Team)");
  accounts_->Register(team, R"(o'neil "the" user)");
  // The second registry opens the file before the assignment destroys the first, so both exist for
  // a moment.
  accounts_ = OpenRegistry();

  ASSERT_NE(accounts_->TeamForTeamId("t'1"), nullptr);
  EXPECT_TRUE(accounts_->TeamForTeamId("t'1")->Equals(team));
  EXPECT_EQ(accounts_->UsernameForTeamId("t'1"), R"(o'neil "the" user)");
  EXPECT_EQ(accounts_->LastTeamId(), "t'1");
}

TEST_F(AccountManagerTest, DamagedRecordsAreSkippedAndTimesThatAreNoNumberSortFirst) {
  accounts_->Register(kAcme, "ann");
  {
    // The block ends the second connection before the registry reads the planted rows.
    RawAccounts raw(root_);
    // This record is well-formed and only its time is no number. It is still listed, ahead of t1.
    raw.table().Set("t2", R"({"reg_time": "abc", "team_domain": "beta", "team_id": "t2"})");
    // The next three rows fail in different ways: JSON cut off in the middle, an array in place of
    // an object, and text that isn't JSON.
    raw.table().Set("t3", R"({"reg_time": "17)");
    raw.table().Set("t4", "[\"t4\"]");
    raw.table().Set("t5", "not json");
  }

  // Capturing starts after the setup, so that the count below covers just these reads.
  test::LogCapture log;
  EXPECT_EQ(ListedIds(), (std::vector<std::string>{"t2", "t1"}));
  for (const std::string id : {"t3", "t4", "t5"}) {
    EXPECT_EQ(accounts_->UsernameForTeamId(id), "") << id;
    EXPECT_EQ(accounts_->SubdomainForTeamId(id), "") << id;
    EXPECT_EQ(accounts_->TeamForTeamId(id), nullptr) << id;
  }
  int damaged_lines = 0;
  for (const auto& [level, line] : log.lines()) {
    if (level == LogLevel::kError && line.rfind("Account ParseAcctJson died with error ", 0) == 0) {
      ++damaged_lines;
    }
  }
  // Listing meets the three damaged rows once each, which makes 3 lines. Three lookups for each of
  // the three ids add 9, so 12 are expected.
  EXPECT_EQ(damaged_lines, 3 + 3 * 3);
}

TEST(AccountManagerInitTest, FailsWithoutARootOrAWritableDatabase) {
  EXPECT_FALSE(AccountManager("").InitOrDie());

  // Two ways to block the opening: a root that is a plain file, and a root in which a folder takes
  // the name of the database.
  const std::string not_a_folder = test::MakeTempDir("blocked") + "/file";
  std::ofstream(not_a_folder) << "x";
  const std::string database_is_a_folder = test::MakeTempDir("blocked");
  ASSERT_TRUE(std::filesystem::create_directory(database_is_a_folder + "/Accounts.db"));

  for (const std::string& root : {not_a_folder, database_is_a_folder}) {
    // Has to exist before InitOrDie runs, so that the failed check is recorded for the lines
    // below.
    test::CheckCapture checks;
    AccountManager accounts(root);
    EXPECT_FALSE(accounts.InitOrDie()) << root;
    // Asserted rather than expected, since back() on an empty list would be undefined.
    ASSERT_FALSE(checks.failures().empty()) << root;
    EXPECT_EQ(checks.expressions().back(), "success") << root;
    // An unopened registry answers as an empty one.
    accounts.Register(kAcme, "ann");
    EXPECT_TRUE(accounts.AllTeamIds().empty());
    EXPECT_EQ(accounts.LastTeamId(), "");
  }
}

TEST(AccountManagerInitTest, MakesTheMissingRootFolder) {
  const std::string root = test::MakeTempDir("deep") + "/a/b/Brixo";
  AccountManager accounts(root);
  EXPECT_TRUE(accounts.InitOrDie());
  // Looked at while the registry is still open: the folder holds the database and no other file.
  EXPECT_EQ(test::FolderEntries(root), (std::vector<std::string>{"Accounts.db"}));
}

TEST(AccountManagerSlotTest, OwnsTheInstalledRegistry) {
  EXPECT_EQ(AccountManager::SharedManager(), nullptr);
  auto first = std::make_unique<AccountManager>("");
  // Kept only to compare addresses, since the move below hands ownership to the slot.
  AccountManager* installed = first.get();
  AccountManager::ResetSharedManager(std::move(first));
  EXPECT_EQ(AccountManager::SharedManager(), installed);
  AccountManager::PurgeSharedManager();
  EXPECT_EQ(AccountManager::SharedManager(), nullptr);
}

}  // namespace
}  // namespace brixo
