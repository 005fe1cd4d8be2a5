/*
 * Drives the sign-in screens as a user would, by filling named child widgets and clicking, against
 * a scripted local service, and checks requests, alerts, segues and what the keychain and the team
 * registry keep. The usual path is ShowSubdomainScreen(), LookUp(), SignInAs() and then a wait for
 * a segue or an alert. SignInScreensTest supplies these steps and puts an in-memory store behind
 * the shared keychain; SignInFailureTest and FirstPasswordTest build on it. Replies have to be set
 * before the click that asks for them. Alerts, segues and requests add up during a test, so loops
 * compare with a count taken just before the step.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QUrl>
#include <QXmlStreamReader>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/kit/BXKKeychain.h"
#include "app/kit/ViewController/Storyboard.h"
#include "app/kit/ViewController/WindowController.h"
#include "app/kit/Views/BXKSpinner.h"
#include "app/kit/WindowManager.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/BundleVersion.h"
#include "app/shell/CheckVersionViewController.h"
#include "app/shell/InitPasswordViewController.h"
#include "app/shell/LoginViewController.h"
#include "app/shell/MainViewController.h"
#include "app/shell/SubdomainViewController.h"
#include "cocoa/Authorization/BXCAuth.h"
#include "cocoa/BXCAccountManager.h"
#include "cocoa/BXCDirector.h"
#include "cocoa/BXCTeam.h"
#include "core/account/account_manager.h"
#include "core/network/http_client.h"
#include "core/utils/md5.h"
#include "core/utils/service_config.h"
#include "support/time_scale.h"
#include "tests/app/support/app_session_fixture.h"
#include "tests/app/support/memory_credential_store.h"
#include "tests/app/support/url_sink.h"
#include "tests/support/test_environment.h"

namespace brixo::test {
namespace {

constexpr char kLookup[] = "/api/team/lite";
constexpr char kSignIn[] = "/api/user/signin";
constexpr char kVersion[] = "/api/mobile/version/check";
constexpr char kInitPassword[] = "/api/user/password/init";
// Long enough for a reply from loopback that should not come.
constexpr std::chrono::milliseconds kQuietWait{700};

// Cuts the query off, so "/api/team/lite?a=1" counts as "/api/team/lite". Without a '?' find()
// gives npos and substr() keeps the whole target.
std::string PathOf(const Json& request) {
  const std::string target = json::Text(request, "target");
  return target.substr(0, target.find('?'));
}

// Finds a widget by type and object name at any depth below the screen's view. A miss is reported
// with EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value;
// the null pointer then goes back to the caller.
template <typename Widget>
Widget* Child(ViewController& screen, const char* name) {
  auto* const widget = screen.view()->findChild<Widget*>(QLatin1String(name));
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

// The app's text of `key` for the server `host`.
QString Sentence(const char* key, const std::string& host) {
  return qtTrId(key).replace(QStringLiteral("%1"), QString::fromStdString(host));
}

// A text that sends the user to a setting names one the program has: the
// program has no settings window, and its settings are the lines of its
// service.conf, each named by its key.
void ExpectNamesOnlySettingsThatExist(const QString& text, const std::string& where) {
  EXPECT_FALSE(text.contains(QStringLiteral("settings"), Qt::CaseInsensitive) &&
               text.contains(QStringLiteral("Check")))
      << where << " sends the user to settings it does not name: " << text.toStdString();
  if (!text.contains(QStringLiteral("service.conf"))) return;
  // The problems present after loading are counted first, so that the ones Set() adds below can be
  // told apart from them.
  ServiceConfig config = ServiceConfig::Load("", [](const char*) { return nullptr; });
  const std::size_t known = config.problems().size();
  // Matches lower-case words joined by underscores, such as ca_file or connect_to. The name
  // service.conf has no underscore and is passed over, and so is a single plain word.
  const QRegularExpression key(QStringLiteral("\\b[a-z]+(?:_[a-z]+)+\\b"));
  int named = 0;
  for (auto match = key.globalMatch(text); match.hasNext(); ++named) {
    // The value is a dummy. A known key may still refuse it and add a problem of another kind,
    // which is why the loop at the end looks for "unknown key" alone.
    config.Set(match.next().captured().toStdString(), "x.example", "text");
  }
  EXPECT_GT(named, 0) << where << " names service.conf but none of its lines";
  const std::vector<std::string> unknown(config.problems().begin() + known,
                                         config.problems().end());
  for (const std::string& problem : unknown) {
    EXPECT_EQ(problem.find("unknown key"), std::string::npos) << where << ": " << problem;
  }
}

// Every text of the strings table.
TEST(SettingsNamedTest, TextsNameOnlySettingsThatExist) {
  QFile table(QStringLiteral(BRIXO_SOURCE_DIR "/app/resources/brixo_en.ts"));
  ASSERT_TRUE(table.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&table);
  QString id;
  int texts = 0;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("message")) {
      // A message element opens before the translation inside it, so the id kept here names the
      // text in a failure report.
      id = xml.attributes().value(QLatin1String("id")).toString();
    } else if (xml.name() == QLatin1String("translation")) {
      // readElementText() raises an error when it meets a child element. That ends the loop
      // through atEnd() and shows up in the hasError() check below.
      ExpectNamesOnlySettingsThatExist(xml.readElementText(), id.toStdString());
      ++texts;
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  // Guards against a pass on nothing: a table whose elements were not recognised would leave the
  // loop without a single check.
  EXPECT_GT(texts, 100);
}

class SignInScreensTest : public AppSessionTest {
 protected:
  // The scenario file holds the replies the service gives until a test lays its own over them with
  // Route() or Reply().
  TestService::Options Options() const override {
    TestService::Options options;
    options.scenario_file = "service/auth_scenario.json";
    return options;
  }

  void SetUp() override {
    AppSessionTest::SetUp();
    // A fatal failure in the base class returns from that function alone, so it has to be asked
    // for here before the set-up goes on.
    if (HasFatalFailure()) return;
    // replaceStore() hands back the store that was in place. It is held for the length of the
    // test, and what the screens save goes to the fresh memory store in the meantime.
    previousStore_ =
        BXKKeychain::sharedKeychain().replaceStore(std::make_unique<MemoryCredentialStore>());
    // Newer than the service's client unless a test says otherwise.
    BundleVersion::setTextForTesting(QStringLiteral("100"));
  }

  void TearDown() override {
    BundleVersion::setTextForTesting(QString());
    // The registry outlives the test in this process: it forgets the teams
    // the test registered, for the tests after.
    const std::shared_ptr<BXCAccountManager> accounts = BXCAccountManager::sharedManager();
    for (const auto& team : accounts->fetchRegisteredTeams()) {
      accounts->unregisterWithTeamID(team->teamID());
    }
    AppSessionTest::TearDown();
    // The memory store stays in place while the base class tears the session down; the former one
    // comes back after that.
    BXKKeychain::sharedKeychain().replaceStore(std::move(previousStore_));
    // Drops the shared sign-in object, and with it a connectTimeoutSeconds that a test may have
    // set to 600, so that later tests do not inherit it.
    BXCAuth::setSharedAuth(nullptr);
  }

  // The first screen in a window of its own, as the program starts.
  SubdomainViewController& ShowSubdomainScreen() {
    // The caller gets a reference without ownership. Once the login screen has taken over, this
    // window may be hidden or already destroyed, so a test that looks at it later holds it in a
    // QPointer.
    auto window = WindowController::create(
        Storyboard::main().instantiate(QStringLiteral("SubdomainViewController")));
    window->showWindow();
    auto* const screen = qobject_cast<SubdomainViewController*>(window->contentViewController());
    EXPECT_NE(screen, nullptr);
    return *screen;
  }

  // Runs the app until the named segue has happened and gives its destination screen, or null when
  // the time is up. Callers check for null before they touch the screen.
  template <typename Screen>
  Screen* WaitForSegue(const QString& identifier,
                       std::chrono::milliseconds timeout = kAppWait) const {
    return app().waitForSegue<Screen>(identifier, timeout);
  }
  int SegueCount(const QString& identifier) const { return app().segueCount(identifier); }

  // Reads the recorded events afresh on each call and keeps their order, which lets callers take
  // back() as the newest request. Sizes count from the start of the recording, not from the last
  // call.
  std::vector<Json> Requests(const std::string& path) {
    std::vector<Json> found;
    for (const Json& request : RequestEvents()) {
      if (PathOf(request) == path) found.push_back(request);
    }
    return found;
  }

  // Idle takes both halves: the button is back, and the spinner is absent or else hidden and
  // stopped. A spinner that is hidden but still animating counts as busy.
  static bool IsIdle(SubdomainViewController& screen) {
    auto* const spinner = screen.view()->findChild<BXKSpinner*>();
    return !Child<QPushButton>(screen, "_continueButton")->isHidden() &&
           (!spinner || (spinner->isHidden() && !spinner->isAnimating()));
  }

  // The click starts the look-up, and its reply is handled while WaitForSegue() runs. Null means
  // that the login screen did not open, for instance because the look-up ended in an alert.
  LoginViewController* LookUp(SubdomainViewController& screen, const QString& subdomain) {
    Child<QLineEdit>(screen, "_subdomainTextField")->setText(subdomain);
    Child<QPushButton>(screen, "_continueButton")->click();
    return WaitForSegue<LoginViewController>(QStringLiteral("subdomain2login"));
  }

  // Returns right after the click without waiting for an outcome. The caller then waits for the
  // segue of a sign-in that should work, or for the alert of one that should fail.
  static void SignInAs(LoginViewController& login, const QString& username,
                       const QString& password) {
    Child<QLineEdit>(login, "usernameTextField")->setText(username);
    Child<QLineEdit>(login, "passwordTextField")->setText(password);
    Child<QPushButton>(login, "_loginButton")->click();
  }

  void SignInOverADamagedCache(const std::function<void(QFile&)>& breakFile);

  static bool IsDefaultWindow(ViewController& screen) {
    return WindowManager::sharedManager().defaultWindow() == screen.windowController();
  }

 private:
  std::shared_ptr<CredentialStore> previousStore_;
};

TEST_F(SignInScreensTest, TrimmedSubdomainAndCredentialsSignInAndOpenTheMainWindow) {
  // Each screen closes its window before the next one opens: the app must not end.
  AppDelegate delegate;
  // The quit function is replaced by a counter, so a request to quit while one window closes and
  // the next opens is recorded and does not end the test process.
  int quitRequests = 0;
  delegate.setQuitFunction([&quitRequests] { ++quitRequests; });
  SubdomainViewController& subdomain = ShowSubdomainScreen();
  EXPECT_TRUE(IsDefaultWindow(subdomain));
  // A QPointer turns null when its widget is destroyed, so the check further down accepts a window
  // that was deleted as well as one that was hidden.
  const QPointer<QWidget> subdomainWindow = subdomain.view()->window();

  LoginViewController* const login = LookUp(subdomain, QStringLiteral("  acme  "));
  ASSERT_NE(login, nullptr);
  // The typed "  acme  " must give a single look-up at the host acme.brixo.test, so the spaces are
  // gone before the host name is built.
  const std::vector<Json> lookups = Requests(kLookup);
  ASSERT_EQ(lookups.size(), 1u);
  EXPECT_EQ(json::Text(lookups[0], "host"), "acme.brixo.test");
  ASSERT_NE(login->team, nullptr);
  EXPECT_EQ(login->team->subdomain(), "acme");
  EXPECT_TRUE(subdomainWindow.isNull() || subdomainWindow->isHidden());
  EXPECT_TRUE(IsDefaultWindow(*login));
  EXPECT_EQ(Child<QLabel>(*login, "_teamPreviewLabel")->text(),
            QStringLiteral("Log In to Acme Inc"));
  const QPointer<QWidget> loginWindow = login->view()->window();

  SignInAs(*login, QStringLiteral("  u1  "), QStringLiteral("  pw  "));
  // The wait is four times the usual one because a sign-in is a chain of several requests and a
  // chat connection, not one reply.
  auto* const main = WaitForSegue<MainViewController>(QStringLiteral("login2main"), kAppWait * 4);
  ASSERT_NE(main, nullptr);
  const std::vector<Json> signIns = Requests(kSignIn);
  ASSERT_EQ(signIns.size(), 1u);
  // The name is sent without its edge spaces, and the password as the MD5 of its trimmed text: "
  // pw  " goes out as Md5Hex("pw").
  const Json body = Json::parse(json::Text(signIns[0], "body"));
  EXPECT_EQ(json::Text(body, "name"), "u1");
  EXPECT_EQ(json::Text(body, "password"), Md5Hex("pw"));

  // Polled, since the save may still be under way when the main window's segue is seen.
  EXPECT_TRUE(WaitFor([] {
    return BXKKeychain::sharedKeychain().lastUsernameForSubdomain(QStringLiteral("acme")) ==
           QStringLiteral("u1");
  }));
  // The keychain keeps the password as it was typed, spaces included, while the request above
  // carried the hash of the trimmed form.
  EXPECT_EQ(BXKKeychain::sharedKeychain().passwordForSubdomain(QStringLiteral("acme"),
                                                               QStringLiteral("u1")),
            QStringLiteral("  pw  "));
  const auto accounts = BXCAccountManager::sharedManager();
  EXPECT_EQ(accounts->lastTeamID(), "t1");
  EXPECT_EQ(accounts->subdomainForTeamID("t1"), "acme");
  EXPECT_TRUE(loginWindow.isNull() || loginWindow->isHidden());
  EXPECT_TRUE(WaitFor([&] { return IsDefaultWindow(*main); }));
  // Runs what is still queued, so that a quit request posted by the closing windows is counted
  // before the check.
  DrainEvents();
  EXPECT_EQ(quitRequests, 0);
}

TEST_F(SignInScreensTest, UnknownOrMalformedTeamsAndFailedLookupsAlert) {
  // The route is bound to one host, so the look-ups of the other names in the table keep the
  // replies they had.
  Route("GET", kLookup,
        {{"host", "down.brixo.test"}, {"unsigned", true}, {"body", {{"code", 500}}}});
  SubdomainViewController& screen = ShowSubdomainScreen();
  const QString unknown = qtTrId("S_UNKNOWN_ERROR_CODE");
  // `sent` tells whether a request may leave the program. "gone" gets its alert from a reply,
  // while "evil.example/x", "a b" and "-a" cannot serve as a host label and are refused with the
  // same text before anything is sent.
  const struct {
    const char* subdomain;
    QString alert;
    bool sent;
  } cases[] = {
      {"gone", qtTrId("S_CHECK_TEAM_ERROR_404"), true},
      {"evil.example/x", qtTrId("S_CHECK_TEAM_ERROR_404"), false},
      {"a b", qtTrId("S_CHECK_TEAM_ERROR_404"), false},
      {"-a", qtTrId("S_CHECK_TEAM_ERROR_404"), false},
      {"down", unknown + QStringLiteral(" 500"), true},
      {"broken", Sentence("S_CONNECTION_NO_REPLY", "broken.brixo.test"), true},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.subdomain);
    const qsizetype alertsBefore = app().alerts().size();
    const size_t lookupsBefore = Requests(kLookup).size();
    Child<QLineEdit>(screen, "_subdomainTextField")->setText(QString::fromUtf8(test.subdomain));
    Child<QPushButton>(screen, "_continueButton")->click();
    // The screen is busy straight after the click even for a name that is refused without a
    // request, so the alert has to be waited for in those cases too.
    EXPECT_FALSE(IsIdle(screen));
    ASSERT_TRUE(WaitFor([&] { return IsIdle(screen); }, kAppWait * 2));
    ASSERT_EQ(app().alerts().size(), alertsBefore + 1);
    EXPECT_EQ(app().alerts().back(), test.alert);
    // A look-up is expected exactly when the table says so: the count grows by one for "down" and
    // stays as it was for "a b".
    EXPECT_EQ(Requests(kLookup).size(), lookupsBefore + (test.sent ? 1 : 0));
  }
  EXPECT_EQ(SegueCount(QStringLiteral("subdomain2login")), 0);

  // Blank: nothing turns, nothing is sent.
  const size_t lookups = Requests(kLookup).size();
  Child<QLineEdit>(screen, "_subdomainTextField")->setText(QStringLiteral("   "));
  Child<QPushButton>(screen, "_continueButton")->click();
  // Asked directly after the click with no wait between, so a busy state entered by the click
  // itself would be caught here.
  EXPECT_TRUE(IsIdle(screen));
  // Success here is a wait that runs out: a request that leaves late still has kQuietWait to show
  // up.
  EXPECT_FALSE(WaitFor([&] { return Requests(kLookup).size() > lookups; }, kQuietWait));
}

TEST_F(SignInScreensTest, OlderOrUnreadableBuildsGetTheNewVersionPrompt) {
  // The service offers build 8. Build 7 is older and prompts, 8 is equal and does not, and "1.0.2"
  // is not a whole number that could be compared, so it prompts as well.
  const struct {
    const char* bundle;
    bool prompt;
  } cases[] = {{"7", true}, {"8", false}, {"1.0.2", true}, {"", true}};
  Route("GET", kVersion,
        {{"unsigned", true},
         {"body",
          {{"code", 200},
           {"data",
            {{"version_code", 8},
             {"version_name", "1.8"},
             {"desc", "Quicker"},
             {"type", 1},
             {"path", "https://brixo.test/dl/1.8"}}}}}});
  for (const auto& test : cases) {
    SCOPED_TRACE(test.bundle);
    BundleVersion::setTextForTesting(QString::fromUtf8(test.bundle));
    // Taken before the screen is shown, because showing it is what sets off the version check. The
    // count runs on over the cases, so a prompt is a rise and not a fixed number.
    const int before = SegueCount(QStringLiteral("subdomain2checkversion"));
    ShowSubdomainScreen();
    // A prompt that should come gets the long wait and ends it early; one that should not come
    // costs the full short wait.
    const bool prompted =
        WaitFor([&] { return SegueCount(QStringLiteral("subdomain2checkversion")) > before; },
                test.prompt ? kAppWait : kQuietWait);
    EXPECT_EQ(prompted, test.prompt);
    if (!prompted) continue;
    auto* const prompt =
        WaitForSegue<CheckVersionViewController>(QStringLiteral("subdomain2checkversion"));
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(Child<QLabel>(*prompt, "_versionNameLabel")->text(),
              qtTrId("S_NEW_VERSION_WORD") + QStringLiteral("1.8"));
    EXPECT_EQ(Child<QTextEdit>(*prompt, "_versionDescTextView")->toPlainText(),
              qtTrId("S_NEW_VERSION_DESC_WORD") + QStringLiteral("Quicker"));
  }
}

TEST_F(SignInScreensTest, DownloadOpensOnlyWebAddressesAndNextTimeClosesOnlyThePrompt) {
  SubdomainViewController& subdomain = ShowSubdomainScreen();
  // The button is clicked twice below, so a web address must arrive twice: the prompt stays usable
  // after the first download. The file: address must not be opened at all.
  const struct {
    const char* path;
    int opened;
  } cases[] = {{"https://brixo.test/dl/1.8", 2}, {"file:///etc/passwd", 0}, {"", 0}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.path);
    // A new sink for each case, so the addresses counted belong to that case alone.
    UrlSink sink;
    auto window = WindowController::create(
        Storyboard::main().instantiate(QStringLiteral("CheckVersionViewController")));
    auto* const prompt = qobject_cast<CheckVersionViewController*>(window->contentViewController());
    ASSERT_NE(prompt, nullptr);
    // Set before the window is shown, as the path has to be there by the time the button is
    // clicked.
    prompt->newVersionPath = QString::fromUtf8(test.path);
    window->showWindow();
    Child<QPushButton>(*prompt, "_downloadButton")->click();
    Child<QPushButton>(*prompt, "_downloadButton")->click();
    EXPECT_EQ(sink.opened.size(), static_cast<size_t>(test.opened));
    EXPECT_TRUE(window->window()->isVisible());
    Child<QPushButton>(*prompt, "_cancelButton")->click();
    // After the close the controller may have no window any more, so the pointer is tested before
    // its visibility is asked.
    EXPECT_FALSE(window->window() && window->window()->isVisible());
  }
  EXPECT_TRUE(subdomain.view()->window()->isVisible());
}

TEST_F(SignInScreensTest, AnOldCacheIsWipedBeforeTheRegisteredTeamIsOffered) {
  // A registry left by a cache without its version file. Earlier tests of the
  // process may have made the version file and opened the registry, whose
  // file stays theirs: the stale one is a new file in its place.
  const QString root = QDir::cleanPath(qEnvironmentVariable("XDG_DATA_HOME") + "/Brixo");
  ASSERT_TRUE(QDir().mkpath(root));
  QFile::remove(root + "/Meta.db");
  QFile::remove(root + "/Accounts.db");
  QFile stale(root + "/Accounts.db");
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.write("stale");
  stale.close();

  // Showing this screen runs the cache check. The empty field, the new Meta.db and the vanished
  // "stale" text together show that the wipe came before the registry was asked for a team.
  SubdomainViewController& first = ShowSubdomainScreen();
  EXPECT_TRUE(Child<QLineEdit>(first, "_subdomainTextField")->text().isEmpty());
  EXPECT_TRUE(QFile::exists(root + "/Meta.db"));
  QFile registry(root + "/Accounts.db");
  // Passes when the file is gone as well as when a new one with other content stands in its place.
  EXPECT_FALSE(registry.open(QIODevice::ReadOnly) && registry.readAll() == "stale");

  // A registry opened by an earlier test still holds the removed file, which
  // SQLite no longer writes: it opens again, as in a program just started.
  auto reopened = std::make_unique<AccountManager>(root.toStdString());
  ASSERT_TRUE(reopened->InitOrDie());
  // The exchange has to come before the registration below; a team written through the old manager
  // would land in the removed file.
  AccountManager::ResetSharedManager(std::move(reopened));
  BXCAccountManager::sharedManager()->registerWithTeam(
      *BXCTeam::createWithTeamID("t1", "Acme", "acme"), "u1");
  // Meta.db exists by now, so this screen does not wipe the root again and finds the team
  // registered a moment ago.
  SubdomainViewController& second = ShowSubdomainScreen();
  EXPECT_EQ(Child<QLineEdit>(second, "_subdomainTextField")->text(), QStringLiteral("acme"));
}

// The user database of acme's u1, left by an earlier run and then broken by
// `breakFile`; signing in must reach the main window and tell of it once.
void SignInScreensTest::SignInOverADamagedCache(const std::function<void(QFile&)>& breakFile) {
  AppDelegate delegate;
  delegate.setQuitFunction([] {});
  // The first screen checks the cache version (and wipes a root without one).
  SubdomainViewController& subdomain = ShowSubdomainScreen();
  const QString folder = QDir::cleanPath(qEnvironmentVariable("XDG_DATA_HOME") + "/Brixo/t1/u1");
  const QString database = folder + "/Brixo.db";
  // Removes a database left by an earlier test, so that CREATE TABLE starts on a new file and does
  // not meet a table of the same name.
  QFile::remove(database);
  ASSERT_TRUE(QDir().mkpath(folder));
  {
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(database.toUtf8().constData(), &handle), SQLITE_OK);
    // Writes 2000 rows of numbers padded to 200 characters, about 400,000 bytes of text. The file
    // thus spans many pages, and both overwriting 4096 bytes and halving it leave a good deal of
    // it behind.
    sqlite3_exec(handle,
                 "CREATE TABLE kept (text TEXT);"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
                 " INSERT INTO kept SELECT printf('%0200d', i) FROM n;",
                 nullptr, nullptr, nullptr);
    // Closed before the damage is done, so that the content is in the file and SQLite has no hold
    // on it when `breakFile` changes the bytes.
    sqlite3_close(handle);
  }
  QFile file(database);
  // ReadWrite does not truncate and starts at offset 0, so a `breakFile` that simply writes
  // replaces the beginning of the file and leaves the rest.
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  breakFile(file);
  // Closing flushes the damage to the file, which is read back next as the reference for the copy
  // that is set aside.
  file.close();
  QFile broken(database);
  ASSERT_TRUE(broken.open(QIODevice::ReadOnly));
  const QByteArray brokenBytes = broken.readAll();
  const qsizetype alertsBefore = app().alerts().size();

  LoginViewController* const login = LookUp(subdomain, QStringLiteral("acme"));
  ASSERT_NE(login, nullptr);
  SignInAs(*login, QStringLiteral("u1"), QStringLiteral("pw"));
  ASSERT_NE(WaitForSegue<MainViewController>(QStringLiteral("login2main"), kAppWait * 4), nullptr)
      << app().alerts().join(QStringLiteral(" | ")).toStdString();
  // The main window opens first and the alert may follow it, so the alert is waited for
  // separately.
  ASSERT_TRUE(WaitFor([&] { return app().alerts().size() > alertsBefore; }));
  // A second alert would be queued by now; running the queue gives it the chance to break the
  // count below.
  DrainEvents();
  // mid() leaves out the alerts from before the sign-in, and filter() keeps those that name the
  // database's path. Alerts on other matters do not count.
  const QStringList told = app().alerts().mid(alertsBefore).filter(database);
  ASSERT_EQ(told.size(), 1) << "told once: " << app().alerts().join(" | ").toStdString();
  const QStringList setAside =
      QDir(folder).entryList({QStringLiteral("Brixo.db.damaged-*")}, QDir::Files);
  ASSERT_EQ(setAside.size(), 1);
  // The alert has to name the full path of the copy, so that the user can find the old data.
  EXPECT_TRUE(told[0].contains(folder + "/" + setAside[0])) << told[0].toStdString();
  QFile kept(folder + "/" + setAside[0]);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), brokenBytes);
  // The damaged-cache tests use the same account folder and expect exactly one such copy, so this
  // one must not stay for the next.
  QFile::remove(folder + "/" + setAside[0]);
}

TEST_F(SignInScreensTest, AnOverwrittenCacheIsSetAsideAndTheUserIsToldOnceInTheMainWindow) {
  // SQLite keeps its file header in the first 100 bytes, so these 4096 bytes destroy the header
  // and the file no longer reads as a database.
  SignInOverADamagedCache([](QFile& file) { file.write(QByteArray(4096, 0x5a)); });
}

TEST_F(SignInScreensTest, ACutCacheIsSetAsideAndTheUserIsToldOnceInTheMainWindow) {
  // The header at the front survives a cut to half the size, but the pages of the second half are
  // missing. The damage therefore has to be found in a file that still starts like a database.
  SignInOverADamagedCache([](QFile& file) { file.resize(file.size() / 2); });
}

TEST_F(SignInScreensTest, LoginOffersSavedCredentialsAndRefusesWrongOnes) {
  // Saved before the look-up, because the login screen reads the keychain to fill its fields when
  // it opens.
  BXKKeychain::sharedKeychain().saveLoginInfoToCacheWithSubdomain(
      QStringLiteral("acme"), QStringLiteral("u1"), QStringLiteral("pw"));
  LoginViewController* const login = LookUp(ShowSubdomainScreen(), QStringLiteral("acme"));
  ASSERT_NE(login, nullptr);
  auto* const username = Child<QLineEdit>(*login, "usernameTextField");
  auto* const password = Child<QLineEdit>(*login, "passwordTextField");
  auto* const button = Child<QPushButton>(*login, "_loginButton");
  // The fields are filled some time after the segue. Once the name is there, the password is
  // checked without another wait.
  EXPECT_TRUE(WaitFor([&] { return !username->text().isEmpty(); }));
  EXPECT_EQ(username->text(), QStringLiteral("u1"));
  EXPECT_EQ(password->text(), QStringLiteral("pw"));
  EXPECT_TRUE(button->isEnabled());

  Reply("POST", kSignIn, {{"code", 8000}});
  button->click();
  // The button is hidden by the click itself, and it must be back by the time the alert for code
  // 8000 is seen.
  EXPECT_TRUE(button->isHidden());
  ASSERT_TRUE(WaitFor([&] { return !app().alerts().isEmpty(); }));
  EXPECT_EQ(app().alerts().back(), qtTrId("S_USERNAME_PASSWORD_8000"));
  EXPECT_FALSE(button->isHidden());

  // Blank fields enable the button but send nothing.
  username->setText(QStringLiteral("  "));
  password->setText(QStringLiteral(" "));
  EXPECT_TRUE(button->isEnabled());
  button->click();
  EXPECT_FALSE(button->isHidden());
  // An empty field disables the button although one holding spaces did not: enabling goes by the
  // raw text, while sending asks for more than blanks.
  password->clear();
  EXPECT_FALSE(button->isEnabled());
  // The one request is the refused sign-in with code 8000; the click on blank fields has added
  // none.
  EXPECT_EQ(Requests(kSignIn).size(), 1u);
}

TEST_F(SignInScreensTest, LoginWithoutSavedCredentialsStartsDisabled) {
  LoginViewController* const login = LookUp(ShowSubdomainScreen(), QStringLiteral("acme"));
  ASSERT_NE(login, nullptr);
  EXPECT_TRUE(Child<QLineEdit>(*login, "usernameTextField")->text().isEmpty());
  EXPECT_FALSE(Child<QPushButton>(*login, "_loginButton")->isEnabled());
}

// One way a server fails a request of the sign-in, and what the user is told
// when the request had a reply code to tell.
struct Failure {
  const char* name;
  Json route;
  // Kept as text because UnknownCode() appends it to a sentence. "-1" stands for no reply and
  // selects another sentence there.
  const char* code;
};

// The first two cases give "0" because no numeric code can be read: one body breaks off, the other
// has "200" as a string. A plain HTTP error gives its status, and a request that is never answered
// gives "-1".
const Failure kFailures[] = {
    {"cut JSON", {{"raw", R"({"code": 200, "data": {"_id": )"}}, "0"},
    {"swapped types", {{"raw", R"({"code": "200", "data": [{"_id": 7}]})"}}, "0"},
    {"HTTP 500", {{"status", 500}, {"raw", "down"}}, "500"},
    {"a hang", {{"mode", "silent"}}, "-1"},
};

class SignInFailureTest : public SignInScreensTest {
 protected:
  void SetUp() override {
    SignInScreensTest::SetUp();
    // Hangs end at the time-out; the loopback replies of the other steps come sooner.
    HttpClient::SharedClient()->set_timeout(Scaled(std::chrono::seconds(2)));
  }

  // The scenario's reply of that request again, after a case broke it.
  void Restore(const std::string& method, const std::string& path) {
    // Reads the scenario file again and sends the body of the first route with this method and
    // path as raw text. The "normal" mode ends a "silent" one left by the hang case. A path
    // without a route is reported as a failure.
    QFile file(QString::fromStdString(TestSourceDir() + "/service/auth_scenario.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Json scenario = json::ParseOrNull(file.readAll().toStdString());
    for (const Json& route : json::Array(scenario, "routes")) {
      if (json::Text(route, "method") != method || json::Text(route, "path") != path) continue;
      Route(method, path, {{"mode", "normal"}, {"raw", route["body"].dump()}});
      return;
    }
    ADD_FAILURE() << "no scenario route " << path;
  }

  // The user is idle on the login screen again, told once, and nothing kept.
  void ExpectToldOnce(LoginViewController& login, qsizetype alertsBefore, const QString& expected) {
    // Both conditions are needed. The button is also visible before a sign-in has begun, and the
    // alert alone does not show that the screen has become usable again.
    ASSERT_TRUE(WaitFor(
        [&] {
          return !Child<QPushButton>(login, "_loginButton")->isHidden() &&
                 app().alerts().size() > alertsBefore;
        },
        kAppWait * 2));
    // Gives a second alert time to appear, so that the exact count below means told once.
    DrainEvents();
    ASSERT_EQ(app().alerts().size(), alertsBefore + 1);
    // An empty `expected` leaves the wording to the caller; the alert must still have some text.
    if (!expected.isEmpty()) {
      EXPECT_EQ(app().alerts().back(), expected);
    }
    EXPECT_FALSE(app().alerts().back().isEmpty());
    EXPECT_TRUE(Child<QLabel>(login, "_loggingInLabel")->isHidden());
    EXPECT_TRUE(Child<QPushButton>(login, "_loginButton")->isEnabled());
    EXPECT_EQ(SegueCount(QStringLiteral("login2main")), 0);
    // Holds also when the sign-in request itself was accepted and a later step failed, so the
    // account must not be saved before the last step has passed.
    EXPECT_FALSE(BXKKeychain::sharedKeychain().lastUsernameForSubdomain(QStringLiteral("acme")));
    EXPECT_EQ(BXCAccountManager::sharedManager()->lastTeamID(), "");
  }

  // What the user is told of a reply code from `host`, or of no reply.
  static QString UnknownCode(const char* code, const std::string& host) {
    // "500" gives the unknown-code text followed by " 500", while "-1" gives the no-reply sentence
    // with the host in it.
    if (std::string(code) == "-1") return Sentence("S_CONNECTION_NO_REPLY", host);
    return qtTrId("S_UNKNOWN_ERROR_CODE") + QLatin1Char(' ') + QString::fromUtf8(code);
  }
};

// The web requests go to `web`, the chat server to `chat`, trusting `ca_file`.
void InstallRoads(const TestService& web, const TestService& chat, const std::string& ca_file) {
  // Works on a copy of the web service's configuration, which is then installed as a whole. Both
  // connect_to and ca_file are replaced, so a call leaves nothing of the previous roads behind.
  ServiceConfig config = *web.Config();
  std::string entries;
  for (const char* host : {"x1.", "x2.", "x3."}) {
    // An entry reads host, port, address, port: port 5222 of x1 under the web domain is led to the
    // chat service's port on loopback.
    entries += host + web.domain() + ":5222:127.0.0.1:" + std::to_string(chat.xmpp_port()) + ",";
  }
  // The last entry names no host, so port 443 goes to the web service whichever team's host is
  // asked for.
  entries += ":443:127.0.0.1:" + std::to_string(web.https_port());
  ASSERT_TRUE(config.Set("connect_to", entries, "test"));
  ASSERT_TRUE(config.Set("ca_file", ca_file, "test"));
  ServiceConfig::Install(std::make_shared<const ServiceConfig>(std::move(config)));
}

// A refused secure connection is told at once and in its own words, naming
// the server: on the web road at the team lookup, on the chat road at the
// sign-in, whose time-out is far away.
TEST_F(SignInFailureTest, EachRefusedConnectionIsToldInItsOwnWordsOnBothRoads) {
  using Certificate = TestService::Certificate;
  // A path inside a new temporary folder in which no file is made, so reading it as a CA file must
  // fail.
  const std::string missing = MakeTempDir("ca") + "/missing.pem";
  const struct {
    const char* name;
    Certificate certificate;
    std::string ca_file;
    const char* key;
  } cases[] = {
      {"untrusted issuer", Certificate::kOtherCa, TestService::CaFile(), "S_TLS_UNTRUSTED_ISSUER"},
      {"wrong name", Certificate::kWrongHost, TestService::CaFile(), "S_TLS_WRONG_NAME"},
      {"expired", Certificate::kExpired, TestService::CaFile(), "S_TLS_EXPIRED"},
      {"unreadable CA file", Certificate::kServer, missing, "S_TLS_CA_FILE_UNREADABLE"},
  };
  // The services live until the end of the test, since both loops use them: first as web and chat
  // server at once, then as chat server alone.
  std::vector<std::unique_ptr<TestService>> refusing;
  for (const auto& c : cases) {
    TestService::Options options;
    options.scenario_file = "service/auth_scenario.json";
    options.certificate = c.certificate;
    refusing.push_back(TestService::Start(options));
    ASSERT_NE(refusing.back(), nullptr);
  }

  SubdomainViewController& subdomain = ShowSubdomainScreen();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(std::string("web, ") + cases[i].name);
    // The look-up is the first secure connection, so a refusal shows here before a login screen
    // can open.
    InstallRoads(*refusing[i], *refusing[i], cases[i].ca_file);
    const qsizetype alerts = app().alerts().size();
    Child<QLineEdit>(subdomain, "_subdomainTextField")->setText(QStringLiteral("acme"));
    Child<QPushButton>(subdomain, "_continueButton")->click();
    ASSERT_TRUE(WaitFor([&] { return IsIdle(subdomain); }, kAppWait * 2));
    ASSERT_EQ(app().alerts().size(), alerts + 1);
    EXPECT_EQ(app().alerts().back(), Sentence(cases[i].key, "acme.brixo.test"));
    ExpectNamesOnlySettingsThatExist(app().alerts().back(), cases[i].name);
  }

  // Back to the service with the good certificate and CA file; otherwise the look-up could not
  // reach the login screen that the chat cases need.
  InstallRoads(service(), service(), TestService::CaFile());
  LoginViewController* const login = LookUp(subdomain, QStringLiteral("acme"));
  ASSERT_NE(login, nullptr);
  // At 600 seconds the time-out lies far beyond the waits of the test, so an alert that arrives in
  // time comes from the refusal itself.
  BXCAuth::sharedAuth()->connectTimeoutSeconds = 600;
  // The CA file is the web road's too: its case has no chat road of its own.
  for (size_t i = 0; i + 1 < std::size(cases); ++i) {
    SCOPED_TRACE(std::string("chat, ") + cases[i].name);
    // The web road stays good, so the sign-in request passes and the failure is met at the chat
    // connection.
    InstallRoads(service(), *refusing[i], cases[i].ca_file);
    const qsizetype alerts = app().alerts().size();
    SignInAs(*login, QStringLiteral("mira"), QStringLiteral("pw"));
    // The wording is not passed in, because the chat host is taken from the director below, once
    // the sign-in has been tried.
    ExpectToldOnce(*login, alerts, QString());
    const std::shared_ptr<BXCDirector> director = BXCDirector::defaultDirector();
    ASSERT_NE(director, nullptr);
    EXPECT_EQ(app().alerts().back(), Sentence(cases[i].key, director->XMPPHost()));
  }
}

// What the chat server or the path does wrong at the sign-in is told at once
// in its own words: a stream error written in clear before TLS speaks of the
// connection, not of another sign-in; an address that is not the user's,
// and a sign-in asking too much work, each have their own sentence.
TEST_F(SignInFailureTest, EachRefusedChatSignInIsToldInItsOwnWords) {
  const struct {
    const char* name;
    // Settings for the service, sent as they stand with "op" added. A case names just what it
    // changes.
    Json modes;
    const char* key;
  } cases[] = {
      {"conflict in clear",
       {{"inject", "before_proceed"},
        {"inject_xml",
         "<stream:error><conflict xmlns='urn:ietf:params:xml:ns:xmpp-streams'/>"
         "</stream:error>"}},
       "S_TLS_FAILED"},
      {"another user's address",
       {{"bind_jid", "mallory@evil.example/x"}},
       "S_XMPP_FOREIGN_ADDRESS"},
      {"SCRAM of 10^9 iterations",
       {{"sasl", "scram"}, {"scram_iterations", 1000000000}},
       "S_XMPP_SIGN_IN_TOO_COSTLY"},
  };
  LoginViewController* const login = LookUp(ShowSubdomainScreen(), QStringLiteral("acme"));
  ASSERT_NE(login, nullptr);
  // As in the test of refused connections, the long time-out keeps it from being the cause of the
  // alert.
  BXCAuth::sharedAuth()->connectTimeoutSeconds = 600;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json command = c.modes;
    command["op"] = "set";
    ASSERT_TRUE(json::Bool(service().Command(command), "ok"));
    const qsizetype alerts = app().alerts().size();
    SignInAs(*login, QStringLiteral("mira"), QStringLiteral("pw"));
    ExpectToldOnce(*login, alerts, QString());
    const std::shared_ptr<BXCDirector> director = BXCDirector::defaultDirector();
    ASSERT_NE(director, nullptr);
    EXPECT_EQ(app().alerts().back(), Sentence(c.key, director->XMPPHost()));
    // Puts the chat server back to its plain behaviour, so that the injected error or the foreign
    // address does not spoil the next case.
    ASSERT_TRUE(json::Bool(
        service().Command({{"op", "set"}, {"inject", "none"}, {"bind_jid", ""}, {"sasl", "plain"}}),
        "ok"));
  }
}

TEST_F(SignInFailureTest, EveryFailedLookupOrSignInStepEndsInOneAlert) {
  SubdomainViewController& subdomain = ShowSubdomainScreen();
  int team = 0;
  for (const Failure& failure : kFailures) {
    SCOPED_TRACE(std::string("team lookup, ") + failure.name);
    // A new name for each failure, fail1 to fail4, ties the broken route to that host. The look-up
    // of acme further down keeps its scenario reply.
    const std::string name = "fail" + std::to_string(++team);
    Json route = failure.route;
    route["host"] = name + ".brixo.test";
    route["unsigned"] = true;
    Route("GET", kLookup, route);
    const qsizetype alerts = app().alerts().size();
    Child<QLineEdit>(subdomain, "_subdomainTextField")->setText(QString::fromStdString(name));
    Child<QPushButton>(subdomain, "_continueButton")->click();
    ASSERT_TRUE(WaitFor([&] { return IsIdle(subdomain); }, kAppWait * 2));
    ASSERT_EQ(app().alerts().size(), alerts + 1);
    EXPECT_EQ(app().alerts().back(), UnknownCode(failure.code, name + ".brixo.test"));
  }
  EXPECT_EQ(SegueCount(QStringLiteral("subdomain2login")), 0);

  LoginViewController* const login = LookUp(subdomain, QStringLiteral("acme"));
  ASSERT_NE(login, nullptr);
  // Short here, unlike in the tests above, because the "stall" case at the end is over only when
  // this time-out strikes.
  BXCAuth::sharedAuth()->connectTimeoutSeconds = ScaledSeconds(2);
  // The requests in the order the sign-in makes them; the user is told the
  // reply code where the step has one, else the step's own reason.
  const struct {
    const char* path;
    bool codeTold;
  } steps[] = {
      {kSignIn, true},
      {"/api/mobile/team/misc", true},
      {"/api/team/members/state", false},
      {"/api/mobile/user/preference", false},
      {"/api/mobile/call/duration", false},
      {"/api/mobile/call/records/unread/count", false},
  };
  // Six steps with four failures each make 24 sign-ins on the same login screen, so a state left
  // behind by one failure would disturb the next. The steps before the broken one answer normally,
  // which is how the sign-in gets that far.
  for (const auto& step : steps) {
    // The comparison goes through std::string so that the characters are compared and not two
    // pointers. The sign-in is the one POST among the steps.
    const std::string method = step.path == std::string(kSignIn) ? "POST" : "GET";
    for (const Failure& failure : kFailures) {
      SCOPED_TRACE(std::string(step.path) + ", " + failure.name);
      Route(method, step.path, failure.route);
      const qsizetype alerts = app().alerts().size();
      SignInAs(*login, QStringLiteral("mira"), QStringLiteral("pw"));
      ExpectToldOnce(*login, alerts,
                     step.codeTold ? UnknownCode(failure.code, "acme.brixo.test") : QString());
      // Without this the sign-in would stop at the same step in the following rounds and not reach
      // the later ones.
      Restore(method, step.path);
    }
  }

  for (const char* accept : {"refuse", "stall"}) {
    SCOPED_TRACE(std::string("chat server, ") + accept);
    ASSERT_TRUE(
        json::Bool(service().Command({{"op", "set"}, {"accept", accept}, {"port", "xmpp"}}), "ok"));
    const qsizetype alerts = app().alerts().size();
    SignInAs(*login, QStringLiteral("mira"), QStringLiteral("pw"));
    ExpectToldOnce(*login, alerts, QString());
  }
  // After 26 failed attempts on this screen, a sign-in with the server back to normal must still
  // open the main window.
  ASSERT_TRUE(
      json::Bool(service().Command({{"op", "set"}, {"accept", "normal"}, {"port", "xmpp"}}), "ok"));
  SignInAs(*login, QStringLiteral("mira"), QStringLiteral("pw"));
  EXPECT_NE(WaitForSegue<MainViewController>(QStringLiteral("login2main"), kAppWait * 4), nullptr);
}

// An account without a password: the 201 reply hands over u3's session.
class FirstPasswordTest : public SignInScreensTest {
 protected:
  // Goes from the look-up to the first-password screen and returns null if either segue does not
  // come. The sign-in reply set here stays in force, so a sign-in after the new password gets 201
  // again until a test replaces it.
  InitPasswordViewController* ReachFirstPassword() {
    Reply("POST", kSignIn,
          {{"code", 201},
           {"data",
            {{"uid", "u3"},
             {"token", "access-u3"},
             {"imToken", "xmpp-u3"},
             {"secret", "secret-u3"}}}});
    LoginViewController* const login = LookUp(ShowSubdomainScreen(), QStringLiteral("acme"));
    if (!login) return nullptr;
    const QPointer<QWidget> loginWindow = login->view()->window();
    SignInAs(*login, QStringLiteral(" u1 "), QStringLiteral("pw"));
    auto* const screen =
        WaitForSegue<InitPasswordViewController>(QStringLiteral("login2initPassword"));
    EXPECT_TRUE(loginWindow.isNull() || loginWindow->isHidden());
    return screen;
  }

  // The password is taken and the sign-in after it answers as u1's.
  void AcceptThePasswordAndSignIn() {
    // To be called after ReachFirstPassword(), whose 201 reply for the same sign-in path would
    // otherwise replace this one.
    Reply("PUT", kInitPassword, {{"code", 200}});
    Reply("POST", kSignIn,
          {{"code", 200},
           {"data",
            {{"uid", "u1"},
             {"token", "access-u1"},
             {"imToken", "xmpp-u1"},
             {"secret", "secret-u1"},
             {"name", "mira"},
             {"state", 1}}}});
  }

  // Types both fields and submits with Return released in the confirmation.
  void Submit(InitPasswordViewController& screen, const QString& password,
              const QString& confirmation) {
    Child<QLineEdit>(screen, "passwordTextField")->setText(password);
    auto* const confirm = Child<QLineEdit>(screen, "confirmPasswordTextField");
    confirm->setText(confirmation);
    // sendEvent() delivers the key at once, so the handler has run when Submit() returns and a
    // mismatch alert can be checked without waiting.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(confirm, &release);
  }

  // Waits until the screen is idle again after a request went out.
  bool WaitForReply(InitPasswordViewController& screen, size_t requestsBefore) {
    // The button alone would pass before the submit had any effect, and the request count alone
    // would pass before the reply was handled.
    return WaitFor([&] {
      return Requests(kInitPassword).size() > requestsBefore &&
             !Child<QPushButton>(screen, "_loginButton")->isHidden();
    });
  }
};

TEST_F(FirstPasswordTest, OnlyMatchingTrimmedPasswordsAreSentSignedWithTheFirstSession) {
  InitPasswordViewController* const screen = ReachFirstPassword();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->teamSubdomain, QStringLiteral("acme"));
  // The name was typed as " u1 " on the login screen and arrives here trimmed.
  EXPECT_EQ(screen->username, QStringLiteral("u1"));
  ASSERT_NE(screen->team, nullptr);
  EXPECT_EQ(screen->team->teamID(), "t1");
  auto* const password = Child<QLineEdit>(*screen, "passwordTextField");
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_EQ(Child<QLineEdit>(*screen, "confirmPasswordTextField")->echoMode(), QLineEdit::Password);

  // Refused before anything is sent.
  const struct {
    // Two passwords that differ raise the alert, while a password of spaces is passed over in
    // silence.
    const char* password;
    const char* confirmation;
    bool alert;
  } refused[] = {{"abc", "abd", true}, {"abc", "", true}, {"   ", "   ", false}, {"", "x", false}};
  for (const auto& test : refused) {
    SCOPED_TRACE(test.password);
    const qsizetype alerts = app().alerts().size();
    Submit(*screen, QString::fromUtf8(test.password), QString::fromUtf8(test.confirmation));
    EXPECT_EQ(app().alerts().size(), alerts + (test.alert ? 1 : 0));
    if (test.alert) {
      EXPECT_EQ(app().alerts().back(), qtTrId("S_CONFIRM_PASSWORD_NOT_MATCH"));
    }
  }
  // Another key than Return does not submit.
  password->setText(QStringLiteral("abc"));
  QKeyEvent key(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QCoreApplication::sendEvent(password, &key);
  // Counts the requests since the start of the test, so it also shows that the refused pairs above
  // sent nothing, even late.
  EXPECT_FALSE(WaitFor([&] { return !Requests(kInitPassword).empty(); }, kQuietWait));

  // Sent trimmed; composed and decomposed forms are one password. The
  // sign-in that follows still answers 201, so the screen stays.
  const struct {
    // " abc" and "abc " differ as typed and match once trimmed. The second pair is one accented
    // letter in two Unicode forms, which compare equal only after normalisation.
    QString password;
    QString confirmation;
    const char* name;
  } accepted[] = {
      {QStringLiteral(" abc"), QStringLiteral("abc "), "edge spaces"},
      {QStringLiteral("\u00e9"), QStringLiteral("e\u0301"), "composed and decomposed"},
  };
  for (const auto& test : accepted) {
    SCOPED_TRACE(test.name);
    const size_t before = Requests(kInitPassword).size();
    Submit(*screen, test.password, test.confirmation);
    ASSERT_TRUE(WaitForReply(*screen, before));
    const Json request = Requests(kInitPassword).back();
    EXPECT_EQ(json::Text(request, "method"), "PUT");
    EXPECT_EQ(json::Text(request, "host"), "acme.brixo.test");
    // The token comes from the 201 reply, so the request is made under u3's session.
    EXPECT_EQ(HeaderValues(request, "access-token"), std::vector<std::string>{"access-u3"});
    EXPECT_TRUE(json::Bool(request, "signature_ok"));
    // The body must match to the letter, including the space after the colon. For " abc" it
    // carries Md5Hex("abc").
    EXPECT_EQ(json::Text(request, "body"),
              "{\"password\": \"" + Md5Hex(test.password.trimmed().toStdString()) + "\"}");
  }
  // These are the two mismatches from the refused table; the accepted passwords have raised no
  // alert of their own.
  EXPECT_EQ(app().alerts().size(), 2);
}

TEST_F(FirstPasswordTest, FailuresAlertAndSuccessSavesTheAccountAndOpensTheMainWindow) {
  InitPasswordViewController* const screen = ReachFirstPassword();
  ASSERT_NE(screen, nullptr);
  const QPointer<QWidget> window = screen->view()->window();
  const struct {
    int code;
    QString alert;
  } failures[] = {{404, qtTrId("S_CHECK_TEAM_ERROR_404")},
                  {500, qtTrId("S_UNKNOWN_ERROR_CODE") + QStringLiteral(" 500")}};
  for (const auto& test : failures) {
    SCOPED_TRACE(test.code);
    // Replaces the reply of the round before; the screen stays open after a failure and the same
    // password is submitted again.
    Reply("PUT", kInitPassword, {{"code", test.code}});
    const size_t before = Requests(kInitPassword).size();
    Submit(*screen, QStringLiteral("new pw"), QStringLiteral("new pw"));
    ASSERT_TRUE(WaitForReply(*screen, before));
    ASSERT_FALSE(app().alerts().isEmpty());
    EXPECT_EQ(app().alerts().back(), test.alert);
  }

  AcceptThePasswordAndSignIn();
  Submit(*screen, QStringLiteral(" new pw "), QStringLiteral("new pw"));
  auto* const main =
      WaitForSegue<MainViewController>(QStringLiteral("initPassword2main"), kAppWait * 4);
  ASSERT_NE(main, nullptr);
  // Typed as " new pw " and kept as "new pw": the edges are trimmed before saving and the inner
  // space stays. The login screen, by contrast, saves the password as typed.
  EXPECT_EQ(BXKKeychain::sharedKeychain().passwordForSubdomain(QStringLiteral("acme"),
                                                               QStringLiteral("u1")),
            QStringLiteral("new pw"));
  EXPECT_EQ(BXCAccountManager::sharedManager()->lastTeamID(), "t1");
  EXPECT_TRUE(window.isNull() || window->isHidden());
  EXPECT_TRUE(WaitFor([&] { return IsDefaultWindow(*main); }));
}

TEST_F(FirstPasswordTest, ASignInStepThatFailsAfterThePasswordIsSetAlertsOnceAndKeepsNothing) {
  InitPasswordViewController* const screen = ReachFirstPassword();
  ASSERT_NE(screen, nullptr);
  AcceptThePasswordAndSignIn();
  // The password change and the sign-in request both succeed, and the step after them gets HTTP
  // 500. The failure thus falls after the password is already set.
  Route("GET", "/api/mobile/team/misc", {{"status", 500}, {"raw", "down"}});
  const qsizetype alerts = app().alerts().size();
  Submit(*screen, QStringLiteral("new pw"), QStringLiteral("new pw"));
  // Waits for the alert and for the button's return together, as the alert may come while the
  // screen is still busy.
  ASSERT_TRUE(WaitFor(
      [&] {
        return app().alerts().size() > alerts &&
               !Child<QPushButton>(*screen, "_loginButton")->isHidden();
      },
      kAppWait * 2));
  DrainEvents();
  ASSERT_EQ(app().alerts().size(), alerts + 1);
  // The body "down" is not JSON, so the code told is the HTTP status.
  EXPECT_EQ(app().alerts().back(), qtTrId("S_UNKNOWN_ERROR_CODE") + QStringLiteral(" 500"));
  EXPECT_EQ(SegueCount(QStringLiteral("initPassword2main")), 0);
  // The new password was accepted, but the sign-in did not finish, so neither a user name nor a
  // last team may be left behind.
  EXPECT_FALSE(BXKKeychain::sharedKeychain().lastUsernameForSubdomain(QStringLiteral("acme")));
  EXPECT_EQ(BXCAccountManager::sharedManager()->lastTeamID(), "");
}

}  // namespace
}  // namespace brixo::test
