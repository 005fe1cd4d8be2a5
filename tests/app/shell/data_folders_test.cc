// The folders of the user's data, cache and settings as the app finds them
// at start, and the modes of every file it writes there afterwards.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "app/kit/BXKImageCache.h"
#include "app/kit/UserDefaults.h"
#include "app/shell/DataFolders.h"
#include "app/shell/SingleInstance.h"
#include "core/account/account_manager.h"
#include "core/director/director.h"
#include "core/sql/sql_migrate.h"
#include "core/user/team.h"
#include "core/user/token.h"
#include "core/user/user.h"
#include "core/xmpp/xmpp_client.h"
#include "tests/app/support/app_test.h"
#include "tests/support/test_environment.h"

namespace brixo::test {
namespace {

namespace fs = std::filesystem;

// The values index kHomeVariables and the saved variables, so the order here must match the
// array's; kPlaces is the count and must stay last.
enum Place { kData, kCache, kConfig, kPlaces };
constexpr std::array<const char*, kPlaces> kHomeVariables = {"XDG_DATA_HOME", "XDG_CACHE_HOME",
                                                             "XDG_CONFIG_HOME"};

// Uses lstat, so a link is judged itself and not its target. A missing path gives 0, which matches
// none of the modes expected here and so fails the check.
mode_t ModeOf(const fs::path& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Empty when the system has no such account or the tests already run as it, since a folder of that
// user would then not be a stranger's.
std::optional<uid_t> OtherUser() {
  const passwd* const nobody = getpwnam("nobody");
  if (nobody == nullptr || nobody->pw_uid == geteuid()) return std::nullopt;
  return nobody->pw_uid;
}

void MakeFolder(const fs::path& path, mode_t mode) {
  fs::create_directories(path);
  // The umask trims the mode of a newly created folder, so it is set explicitly. This touches the
  // last folder alone; parents made on the way keep their default mode.
  chmod(path.c_str(), mode);
}

void MakeFile(const fs::path& path, mode_t mode) {
  FILE* const file = fopen(path.c_str(), "w");
  if (file != nullptr) fclose(file);
  chmod(path.c_str(), mode);
}

// A folder of another user's, open to all, as a neighbour would offer it.
fs::path OthersFolder(const fs::path& path, uid_t other) {
  // The mode is set while the folder is still the user's own, before it is given away.
  MakeFolder(path, 0777);
  chown(path.c_str(), other, other);
  return path;
}

// Fresh homes of data, cache, settings and runtime for one case; the
// process's own come back after it.
class Homes {
 public:
  explicit Homes(const std::string& name) : base_(MakeTempDir("homes-" + name)) {
    for (int place = 0; place < kPlaces; ++place) {
      previous_[place] = qgetenv(kHomeVariables[place]);
      // Only the variable is set and the folder is not created, so a case starts with no home at
      // all unless its prepare makes one.
      qputenv(kHomeVariables[place], QByteArray::fromStdString(home(Place(place)).string()));
    }
    previousRuntime_ = qgetenv("XDG_RUNTIME_DIR");
    MakeFolder(base_ / "runtime", 0700);
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString((base_ / "runtime").string()));
  }
  ~Homes() {
    for (int place = 0; place < kPlaces; ++place) qputenv(kHomeVariables[place], previous_[place]);
    qputenv("XDG_RUNTIME_DIR", previousRuntime_);
  }

  fs::path base() const { return base_; }
  // The variable's name doubles as the folder's name: folder(kData) is <base>/XDG_DATA_HOME/Brixo.
  fs::path home(Place place) const { return base_ / kHomeVariables[place]; }
  fs::path folder(Place place) const { return home(place) / "Brixo"; }
  fs::path runtime() const { return base_ / "runtime"; }

 private:
  fs::path base_;
  std::array<QByteArray, kPlaces> previous_;
  QByteArray previousRuntime_;
};

// What the app writes after a sign-in: the version file, the accounts
// registry and the user's database with its journals, two pictures, the
// settings and the single-instance socket. The session stays open so that
// its journals are there to be seen.
struct SignedInWrites {
  // The socket's name is asked for here, so the Homes must already have redirected the
  // environment; taking one as a parameter ensures that.
  explicit SignedInWrites(const Homes& homes) : instance(SingleInstance::userServerName()) {
    const std::string root = homes.folder(kData).string();
    SqlMigrate migrate;
    EXPECT_TRUE(migrate.InitOrDie(root + "/"));
    AccountManager accounts(root);
    EXPECT_TRUE(accounts.InitOrDie());
    accounts.Register(Team("t1", "acme", "Acme"), "mira");
    const User me("u1", "mira", "Mira", "", "", User::kStateActive, false);
    EXPECT_TRUE(director.Init(me, Team("t1", "acme", "Acme"), 0, Token("u1", "a", "x", "s"), root,
                              "", "dev", "1", "APPSTORE"));
    {
      // The two pictures take the two ways into the cache, downloaded bytes and an image in
      // memory, so the modes of both are checked.
      BXKImageCache pictures;
      pictures.storeDownloadedData(QByteArray("GIF89a picture bytes"),
                                   QStringLiteral("https://a/1.gif"));
      QImage image(4, 4, QImage::Format_RGB32);
      image.fill(Qt::red);
      pictures.storeImage(image, QStringLiteral("https://a/2.png"));
    }
    UserDefaults defaults = UserDefaults::standardUserDefaults();
    defaults.setStringArray({QStringLiteral("x")}, QStringLiteral("recent"));
    // Writes the settings out now, so that the file is on disk when the modes are read.
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_TRUE(instance.listen());
  }

  // The body runs before the members are destroyed, so the shared client is reset while the
  // director still exists.
  ~SignedInWrites() { XmppClient::ResetSharedClient(nullptr); }

  Director director;
  SingleInstance instance;
};

// Every folder below `root` (itself included) 0700, every other entry 0600;
// the names of the files seen.
std::set<std::string> ExpectPrivate(const fs::path& root) {
  std::set<std::string> files;
  // ModeOf does not follow links, so a caller whose root may be a link must pass its canonical
  // path.
  EXPECT_EQ(ModeOf(root), 0700u) << root;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // is_directory() follows links, so the second test is needed to keep a link to a folder from
    // passing as a folder.
    const bool folder = entry.is_directory() && !entry.is_symlink();
    EXPECT_EQ(ModeOf(entry.path()), folder ? 0700u : 0600u) << entry.path();
    // Bare names without their folders, so two files of the same name in different folders count
    // once.
    if (!folder) files.insert(entry.path().filename().string());
  }
  return files;
}

struct Case {
  const char* name;
  bool needsOtherUser;
  // Makes the places as the case finds them; returns the folder the app
  // must refuse, empty when it takes them all.
  std::function<fs::path(const Homes&, uid_t other)> prepare;
  // Translation id of the alert, with the refused path as its argument; read only when prepare
  // returns a path, so null is fine for the places that are accepted.
  const char* refusalKey;
};

const Case kCases[] = {
    {"absent", false, [](const Homes&, uid_t) { return fs::path(); }, nullptr},
    {"present at 0755 with what an older version wrote", false,
     [](const Homes& homes, uid_t) {
       // Folders and files start too open, one level down as well, so the later check of 0700 and
       // 0600 shows that old content is tightened and not just what is newly written.
       for (Place place : {kData, kCache, kConfig}) {
         MakeFolder(homes.folder(place) / "t0", 0755);
         MakeFile(homes.folder(place) / "t0" / "old", 0644);
         MakeFile(homes.folder(place) / "Accounts.db", 0644);
         // MakeFolder set the mode of t0 only; its parent was created under the umask and needs
         // its own chmod.
         chmod(homes.folder(place).c_str(), 0755);
       }
       return fs::path();
     },
     nullptr},
    {"the data folder a link to a folder of the user's own", false,
     [](const Homes& homes, uid_t) {
       MakeFolder(homes.base() / "elsewhere", 0755);
       // Creating a link does not create the folder that holds it, so the home has to be there
       // first.
       MakeFolder(homes.home(kData), 0700);
       fs::create_directory_symlink(homes.base() / "elsewhere", homes.folder(kData));
       return fs::path();
     },
     nullptr},
    {"the data folder owned by another user", true,
     [](const Homes& homes, uid_t other) { return OthersFolder(homes.folder(kData), other); },
     "S_LOCAL_DATA_OTHER_OWNER"},
    {"the data folder a link to another user's folder", true,
     [](const Homes& homes, uid_t other) {
       MakeFolder(homes.home(kData), 0700);
       fs::create_directory_symlink(OthersFolder(homes.base() / "neighbour", other),
                                    homes.folder(kData));
       return homes.folder(kData);
     },
     "S_LOCAL_DATA_LINK_TO_OTHER"},
    {"the data home a link to another user's folder", true,
     [](const Homes& homes, uid_t other) {
       fs::create_directory_symlink(OthersFolder(homes.base() / "neighbour", other),
                                    homes.home(kData));
       // Here the link is the home itself, one level above the app's folder, and the alert must
       // name that home.
       return homes.home(kData);
     },
     "S_LOCAL_DATA_LINK_TO_OTHER"},
    {"the cache folder owned by another user", true,
     [](const Homes& homes, uid_t other) { return OthersFolder(homes.folder(kCache), other); },
     "S_LOCAL_DATA_OTHER_OWNER"},
    {"the settings folder a link to another user's folder", true,
     [](const Homes& homes, uid_t other) {
       MakeFolder(homes.home(kConfig), 0700);
       fs::create_directory_symlink(OthersFolder(homes.base() / "neighbour", other),
                                    homes.folder(kConfig));
       return homes.folder(kConfig);
     },
     "S_LOCAL_DATA_LINK_TO_OTHER"},
};

TEST(DataFoldersTest, EachPlaceIsTheUsersAloneOrRefusedByNameBeforeAnythingIsWritten) {
  const std::optional<uid_t> other = OtherUser();
  int index = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Skipped before the index moves on, so the numbers in the folder names count the cases that
    // ran.
    if (c.needsOtherUser && !other) continue;
    const Homes homes("case" + std::to_string(++index));
    // The 0 reaches only cases that ignore the user id, as those that need another user were
    // skipped above.
    const fs::path refused = c.prepare(homes, other.value_or(0));
    // In place before the claim, so that its alerts are recorded instead of missed.
    AppRecorder recorder;
    const bool claimed = claimDataFolders();
    if (!refused.empty()) {
      EXPECT_FALSE(claimed);
      EXPECT_EQ(recorder.alerts(),
                QStringList{qtTrId(c.refusalKey).arg(QString::fromStdString(refused.string()))});
      // Not a file in the other user's folder, nor its mode changed.
      const fs::path theirs = fs::canonical(refused);
      // The canonical path leads through the link to the other user's folder. Where the home is
      // the link, being empty also proves that no app folder was made inside it.
      EXPECT_TRUE(fs::is_empty(theirs));
      EXPECT_EQ(ModeOf(theirs), 0777u);
      continue;
    }
    ASSERT_TRUE(claimed) << recorder.alerts().join('\n').toStdString();
    EXPECT_TRUE(recorder.alerts().isEmpty());
    // Declared after homes, so it is destroyed first and the redirected paths outlast the open
    // session.
    const SignedInWrites writes(homes);
    // One accepted case has a link as its data folder, whose own mode says nothing about the
    // target, so the link is resolved first.
    const std::set<std::string> data = ExpectPrivate(fs::canonical(homes.folder(kData)));
    // The -wal and -shm files are there while the database is open, so this has to run before
    // `writes` goes away.
    for (const char* name : {"Meta.db", "Accounts.db", "Brixo.db", "Brixo.db-wal", "Brixo.db-shm"})
      EXPECT_EQ(data.count(name), 1u) << name;
    // A lower bound, because the case with older content already has two files in the cache before
    // the pictures are added.
    EXPECT_GE(ExpectPrivate(homes.folder(kCache)).size(), 2u);
    EXPECT_EQ(ExpectPrivate(homes.folder(kConfig)).count("defaults.ini"), 1u);
    EXPECT_EQ(ModeOf(SingleInstance::userServerName().toStdString()) & 0777, 0600u);
  }
  // Reported at the end, so the cases with the user's own places have been checked by then even
  // though the test shows as skipped.
  if (!other) GTEST_SKIP() << "no other user to own a folder: only the user's own places ran";
}

}  // namespace
}  // namespace brixo::test
