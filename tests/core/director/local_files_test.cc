// The start sequence (cache version check, accounts registry, user database)
// over broken, read-only and full local folders: data is set aside, never deleted.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/account/account_manager.h"
#include "core/director/director.h"
#include "core/sql/local_database.h"
#include "core/sql/local_file_notices.h"
#include "core/sql/meta_table.h"
#include "core/sql/sql_database.h"
#include "core/sql/sql_migrate.h"
#include "core/user/team.h"
#include "core/user/token.h"
#include "core/user/user.h"
#include "core/utils/check.h"
#include "core/utils/main_queue.h"
#include "support/test_environment.h"

namespace brixo::local_files {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

// A missing file reads as an empty string, the same as an empty one.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream closes at the end of the statement, so the bytes are in the file on return.
// Empty `bytes` leave a file of length zero.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every regular file below `folder`, by relative path, with its bytes.
Files Snapshot(const std::string& folder) {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), folder).string()] = ReadBytes(entry.path().string());
    }
  }
  return files;
}

// The fixed seed gives the same bytes on each run, so a failure can be repeated.
std::string RandomBytes(size_t size) {
  std::mt19937 random(76);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// Collects failed checks while it lives.
class CheckCapture {
 public:
  // The handler keeps a pointer to this object and only records, without passing failures on to
  // the previous handler. `failures` is declared before `previous_`, so it already exists when the
  // handler goes in.
  CheckCapture()
      : previous_(SetCheckHandler([this](const CheckFailure& f) { failures.push_back(f); })) {}
  ~CheckCapture() { SetCheckHandler(previous_); }
  std::vector<CheckFailure> failures;

 private:
  CheckHandler previous_;
};

// What the app does at every start and sign-in, over the data root `root`.
struct Start {
  // Runs the three steps in the order of the start: version check, accounts, then the user's
  // database. The account manager closes when the constructor ends, while the director lives as
  // long as this object, so a temporary `Start(...)` is a whole session that ends at its
  // semicolon.
  explicit Start(const std::string& root, const std::string& team_id = "t1") {
    SqlMigrate::IsMetaDatabaseExist(root + "/");
    SqlMigrate migrate;
    // True only when a stored layout was found expired and migrated; a failed open or a layout
    // still in use stops the chain and leaves false.
    migrated = migrate.InitOrDie(root + "/") && migrate.IsExpired(10) && migrate.MigrateOrDie(10);
    AccountManager accounts(root);
    accounts_open = accounts.InitOrDie();
    if (accounts_open) accounts.Register(Team(team_id, team_id, "Team"), "bob");
    const User me("u1", "bob", "Bob", "", "", User::kStateActive, false);
    signed_in = director.Init(me, Team(team_id, team_id, "Team"), 0, Token("u1", "t", "x", "s"),
                              root, "", "dev", "1", "APPSTORE");
  }
  bool migrated = false;
  bool accounts_open = false;
  bool signed_in = false;
  Director director;
};

class LocalFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The notices outlive a test, so those of an earlier one are dropped first.
    LocalFileNotices::Take();
    root_ = test::MakeTempDir("local") + "/Brixo";
    fs::create_directories(root_);
    // Two finished sessions leave a folder for each team: tests break files of one and look at the
    // other to see that it was left alone.
    Start(root_, "t1");
    Start(root_, "t2");
  }
  void TearDown() override {
    Director::ResetDefaultDirector(nullptr);
    LocalFileNotices::Take();
  }

  std::string root_;
};

struct Breakage {
  const char* name;
  // Relative to the data root, in the same form as the keys of a snapshot.
  const char* file;
  std::function<void(const std::string& path)> do_break;
};

// A session ends leaving its write-ahead log beside the file, with the
// newest pages; a plain connection's close copies them into the file, which
// is then damaged.
void DamageAfterTheLogIsCopied(const std::string& path, const std::function<void()>& damage_file) {
  {
    // The inner block closes this connection before the damage is done; a later close could copy
    // log pages over the damaged bytes.
    sql::Database database;
    database.open(path);
  }
  damage_file();
}

// Starts from no file, so the versions given are the only ones in it.
void StoreVersion(const std::string& path, int version, int compatible_version) {
  fs::remove(path);
  sql::Database database;
  database.open(path);
  MetaTable(database.getHandle()).InitOrDie(version, compatible_version);
}

// Each entry makes one file unusable in its own way. The cut of Meta.db leaves one 4096-byte page
// and 100 bytes of the next. The unreadable layout says version 12, compatible down to 11, while
// the start asks with 10, which is below 11.
const Breakage kBreakages[] = {
    {"Meta.db random", "Meta.db", [](const std::string& p) { WriteBytes(p, RandomBytes(4096)); }},
    {"Meta.db cut", "Meta.db", [](const std::string& p) { fs::resize_file(p, 4096 + 100); }},
    {"Meta.db empty", "Meta.db", [](const std::string& p) { WriteBytes(p, ""); }},
    {"Meta.db from a layout this one cannot read", "Meta.db",
     [](const std::string& p) { StoreVersion(p, 12, 11); }},
    {"Brixo.db random", "t1/u1/Brixo.db",
     [](const std::string& p) {
       DamageAfterTheLogIsCopied(p, [&] { WriteBytes(p, RandomBytes(4096)); });
     }},
    {"Brixo.db cut", "t1/u1/Brixo.db",
     [](const std::string& p) {
       DamageAfterTheLogIsCopied(p, [&] { fs::resize_file(p, fs::file_size(p) / 2); });
     }},
    {"Accounts.db random", "Accounts.db",
     [](const std::string& p) { WriteBytes(p, RandomBytes(4096)); }},
};

TEST_F(LocalFilesTest, ABrokenFileIsSetAsideAFreshOneStartsAndTheUserIsToldOnce) {
  for (const Breakage& breakage : kBreakages) {
    SCOPED_TRACE(breakage.name);
    // Each breakage gets a new root with two good sessions, so damage from one case doesn't reach
    // the next.
    SetUp();
    const std::string path = root_ + "/" + breakage.file;
    breakage.do_break(path);
    // Read after the breaking and before the start, as this is what the set-aside file must still
    // hold.
    const std::string broken = ReadBytes(path);
    Files others = Snapshot(root_);
    others.erase(breakage.file);

    CheckCapture checks;
    const Start start(root_, "t1");
    // Setting a broken file aside must not count as a migration, which would wipe the other teams'
    // data.
    EXPECT_FALSE(start.migrated);
    EXPECT_TRUE(start.accounts_open);
    EXPECT_TRUE(start.signed_in);

    // Taking the notices also empties the list, so the check after the second start sees only new
    // ones.
    const std::vector<SetAsideFile> told = LocalFileNotices::Take();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].path, path);
    EXPECT_EQ(fs::path(told[0].set_aside_path).parent_path(), fs::path(path).parent_path());
    EXPECT_EQ(ReadBytes(told[0].set_aside_path), broken) << "kept as it was";

    sql::Database fresh;
    ASSERT_TRUE(fresh.open(path));
    EXPECT_EQ(sqlite3_exec(fresh.getHandle(), "PRAGMA quick_check", nullptr, nullptr, nullptr),
              SQLITE_OK);
    const Files after = Snapshot(root_);
    for (const auto& [name, bytes] : others) {
      // The start itself writes to team t1, the accounts and the meta file, so these need only
      // exist. The rest, such as t2/u1/Brixo.db, must match byte for byte; a lost file compares as
      // "missing".
      if (name.rfind("t1/", 0) == 0 || name == "Accounts.db" || name == "Meta.db") {
        EXPECT_TRUE(after.count(name)) << name;
      } else {
        EXPECT_EQ(after.count(name) ? after.at(name) : "missing", bytes) << name << " untouched";
      }
    }

    // The second start finds the fresh file in place and has nothing to tell.
    const Start next(root_, "t1");
    EXPECT_TRUE(next.signed_in);
    EXPECT_TRUE(LocalFileNotices::Take().empty()) << "told once";
    TearDown();
  }
}

// A WAL-mode file whose checkpointed pages are damaged while rows committed
// since live only in its log: `kept` holds those rows.
void DamageBelowItsLog(const std::string& path) {
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &handle), SQLITE_OK);
  const auto run = [handle](const std::string& statement) {
    ASSERT_EQ(sqlite3_exec(handle, statement.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << statement;
  };
  run("PRAGMA journal_mode=WAL");
  // Without this a commit could trigger a checkpoint and move the rows of `kept` into the main
  // file.
  run("PRAGMA wal_autocheckpoint=0");
  run("CREATE TABLE filler(text)");
  // 300 rows of 100 characters are about 30,000 bytes, so the table spreads over several 4096-byte
  // pages below its root.
  run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
      "INSERT INTO filler SELECT printf('%0100d', i) FROM n");
  // Moves `filler` into the main file and empties the log, so that what follows is in the log
  // alone.
  run("PRAGMA wal_checkpoint(TRUNCATE)");
  run("CREATE TABLE kept(n)");
  run("INSERT INTO kept VALUES (1), (2), (3)");
  // The damage must hit a page of `filler` that is in the main file, so its place is asked of the
  // schema.
  sqlite3_stmt* root = nullptr;
  sqlite3_prepare_v2(handle, "SELECT rootpage FROM sqlite_master WHERE name='filler'", -1, &root,
                     nullptr);
  ASSERT_EQ(sqlite3_step(root), SQLITE_ROW);
  const int page = sqlite3_column_int(root, 0);
  sqlite3_finalize(root);
  // The last connection to close normally checkpoints and removes the log, which would take away
  // the very state being built.
  sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  ASSERT_EQ(sqlite3_close(handle), SQLITE_OK);
  ASSERT_GT(fs::file_size(path + "-wal"), 0u);
  std::string bytes = ReadBytes(path);
  // SQLite's default page size; the page's own header goes.
  const size_t header = static_cast<size_t>(page - 1) * 4096;
  ASSERT_LT(header, bytes.size());
  // The first byte of a b-tree page is its type, and 0x77 is none that SQLite knows, so the page
  // can't be read. The file keeps its length.
  bytes.replace(header, 16, 16, '\x77');
  WriteBytes(path, bytes);
}

TEST_F(LocalFilesTest, ADamagedFileIsSetAsideWithTheRowsOfItsLog) {
  const std::string path = root_ + "/t1/u1/Brixo.db";
  DamageBelowItsLog(path);
  const std::string broken = ReadBytes(path);
  // Both files are read before the start, since opening the database could change either one.
  const std::string log = ReadBytes(path + "-wal");

  CheckCapture checks;
  EXPECT_TRUE(Start(root_, "t1").signed_in);
  const std::vector<SetAsideFile> told = LocalFileNotices::Take();
  ASSERT_EQ(told.size(), 1u);
  const std::string set_aside = told[0].set_aside_path;
  // Compared whole, not printed: a mismatch would print every byte.
  EXPECT_TRUE(ReadBytes(set_aside) == broken) << "kept as it was, not checkpointed into";
  // SQLite finds a log by the database's name plus "-wal", so the log must be renamed along with
  // its file.
  EXPECT_TRUE(ReadBytes(set_aside + "-wal") == log);

  sql::Database copy;
  ASSERT_TRUE(copy.open(set_aside));
  sqlite3_stmt* count = nullptr;
  // The table `kept` exists only in the log: without it this statement would not even prepare.
  sqlite3_prepare_v2(copy.getHandle(), "SELECT count(*) FROM kept", -1, &count, nullptr);
  ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(count, 0), 3);
  sqlite3_finalize(count);
}

// Counts the statements run on connections to the per-user database by the
// thread that ran them, on every connection opened while it lives.
class UserDatabaseStatements {
 public:
  // SQLite calls the hook without a pointer to this object, so the counts are static and start
  // again from zero here. Only one instance may live at a time.
  UserDatabaseStatements() {
    Counts().main = 0;
    Counts().other = 0;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&Watch));
  }
  ~UserDatabaseStatements() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&Watch)); }
  int onMainQueue() const { return Counts().main.load(); }
  int elsewhere() const { return Counts().other.load(); }

 private:
  struct Tally {
    // Atomic, because statements on different threads add to the counts.
    std::atomic<int> main{0};
    std::atomic<int> other{0};
  };
  static Tally& Counts() {
    static Tally tally;
    return tally;
  }
  // SQLite runs this for each new connection; one opened before the hook was registered is not
  // traced.
  static int Watch(sqlite3* handle, const char**, const void*) {
    sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, &OnStatement, nullptr);
    return SQLITE_OK;
  }
  static int OnStatement(unsigned, void*, void* statement, void*) {
    const char* file =
        sqlite3_db_filename(sqlite3_db_handle(static_cast<sqlite3_stmt*>(statement)), "main");
    const std::string name = file != nullptr ? file : "";
    // "/Brixo.db" is 9 characters: a path ending in t3/u1/Brixo.db is counted, while Meta.db,
    // Accounts.db and databases without a file are passed over.
    if (name.size() < 9 || name.compare(name.size() - 9, 9, "/Brixo.db") != 0) return 0;
    ++(MainQueue::IsMainThread() ? Counts().main : Counts().other);
    return 0;
  }
};

// A large cache takes a while to check: signing in opens it on another
// thread, whatever it finds there.
TEST_F(LocalFilesTest, SigningInOpensTheUserDatabaseOffTheMainQueue) {
  const struct {
    const char* name;
    const char* team_id;
    std::function<void(const std::string& path)> prepare;
    // How many notices the sign-in should leave: one for the damaged file, none for the others.
    size_t set_aside;
  } cases[] = {
      {"a new file", "t3", nullptr, 0},
      {"a file in use", "t1", nullptr, 0},
      {"a damaged file", "t2",
       [](const std::string& p) {
         DamageAfterTheLogIsCopied(p, [&] { WriteBytes(p, RandomBytes(4096)); });
       },
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.prepare) c.prepare(root_ + "/" + c.team_id + "/u1/Brixo.db");
    // Made after `prepare`, whose own connection to the same file runs on this thread and must not
    // be counted.
    const UserDatabaseStatements statements;
    auto director = std::make_shared<Director>();
    // Empty until the callback runs, which keeps "not finished" apart from "failed".
    std::optional<bool> opened;
    const User me("u1", "bob", "Bob", "", "", User::kStateActive, false);
    Director::InitInBackground(director, me, Team(c.team_id, c.team_id, "Team"), 0,
                               Token("u1", "t", "x", "s"), root_, "", "dev", "1", "APPSTORE",
                               [&opened](bool ok) { opened = ok; });
    // Runs the main queue on this thread until the callback has come, for at most 20 seconds.
    ASSERT_TRUE(MainQueue::RunUntil([&] { return opened.has_value(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(*opened);
    EXPECT_NE(director->chat_manager(), nullptr);
    // Shows that the hook did see the database; without it, a zero count on the main queue would
    // prove nothing.
    EXPECT_GT(statements.elsewhere(), 0);
    EXPECT_EQ(statements.onMainQueue(), 0);
    EXPECT_EQ(LocalFileNotices::Take().size(), c.set_aside);
  }
}

TEST_F(LocalFilesTest, AReadableLayoutIsKeptAndOnlyAReadOlderOneIsWiped) {
  // Newer than 10 but compatible down to 10, so the start can still read it and must leave the
  // data as it is.
  StoreVersion(root_ + "/Meta.db", 11, 10);
  const Files before = Snapshot(root_);
  EXPECT_FALSE(Start(root_, "t1").migrated);
  EXPECT_EQ(Snapshot(root_).at("t2/u1/Brixo.db"), before.at("t2/u1/Brixo.db"));
  EXPECT_TRUE(LocalFileNotices::Take().empty());

  // Version 9 is below 10, so the cache is wiped. Team t2 shows it, because the start signs in to
  // t1 and creates only that folder again.
  StoreVersion(root_ + "/Meta.db", 9, 9);
  EXPECT_TRUE(Start(root_, "t1").migrated);
  EXPECT_FALSE(fs::exists(root_ + "/t2"));
}

// The data root made read-only under the running test: a bind mount where
// the test runs as root (who writes through permissions), else the mode bits.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const std::string& folder) : folder_(folder) {
    if (geteuid() != 0) {
      made_ = chmod(folder.c_str(), 0555) == 0;
      return;
    }
    // Linux ignores the read-only flag while making a bind mount, so a second call remounts it
    // read-only.
    mounted_ = mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0;
    made_ = mounted_ &&
            mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  }
  ~ReadOnlyFolder() {
    // Goes by `mounted_`, not `made_`: a bind whose remount failed must be undone too. Detaching
    // works even while files below are open.
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    if (geteuid() != 0) chmod(folder_.c_str(), 0755);
  }
  bool made() const { return made_; }

 private:
  std::string folder_;
  bool mounted_ = false;
  bool made_ = false;
};

TEST_F(LocalFilesTest, AReadOnlyRootFailsSignInNamingTheFolderAndDeletesNothing) {
  const Files before = Snapshot(root_);
  const ReadOnlyFolder read_only(root_);
  if (!read_only.made()) GTEST_SKIP() << "cannot make a read-only folder here";
  CheckCapture checks;
  Start start(root_, "t3");
  EXPECT_FALSE(start.signed_in);
  // A reference into the director, so `start` has to outlive its use.
  const std::optional<LocalFileFailure>& failure = start.director.local_file_failure();
  ASSERT_TRUE(failure.has_value());
  // A read-only mount and missing permission bits refuse a write with different errors, so which
  // reason comes depends on who runs the test.
  EXPECT_TRUE(failure->reason == LocalFileFailure::Reason::kReadOnly ||
              failure->reason == LocalFileFailure::Reason::kNoPermission);
  EXPECT_EQ(failure->folder, root_);
  EXPECT_EQ(Snapshot(root_), before);
}

// Writes past `bytes` more fail as on a full disk, for this process only.
class FileSizeLimit {
 public:
  // The limit holds for each file's size, not for the total: with 1024, a write beyond that offset
  // fails in a file of any length, while reading goes on as usual.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    // The signal's default action would end the process; ignored, it lets the write return an
    // error instead.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous_;
    // Only the soft limit is lowered, so the destructor may raise it again without privileges.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &previous_); }

 private:
  rlimit previous_{};
};

TEST_F(LocalFilesTest, AFullDiskFailsSignInNamingTheFolderAndDeletesNothing) {
  const Files before = Snapshot(root_);
  CheckCapture checks;
  std::optional<LocalFileFailure> failure;
  {
    // The block lifts the limit before the checks; the failure is copied out because the director
    // ends with it.
    const FileSizeLimit full(1024);
    Start start(root_, "t3");
    EXPECT_FALSE(start.signed_in);
    failure = start.director.local_file_failure();
  }
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->reason, LocalFileFailure::Reason::kDiskFull) << failure->detail;
  // Unlike under a read-only root, folders can still be created here, so the failure names the one
  // where the database was to be written.
  EXPECT_EQ(failure->folder, root_ + "/t3/u1");
  Files after = Snapshot(root_);
  // Only files from before are compared, as the failed sign-in may leave new ones under t3.
  // Indexing gives a missing file empty bytes, which then differ from the stored ones.
  for (const auto& [name, bytes] : before) EXPECT_EQ(after[name], bytes) << name;
}

}  // namespace
}  // namespace brixo::local_files
