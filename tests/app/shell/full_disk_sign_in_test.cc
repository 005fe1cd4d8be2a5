// A team's folder on a small disk that fills while the sign-in stores the
// team: the user is told once, no team is shown half, and the app goes on.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <fstream>
#include <string>

#include "app/kit/BXKKeychain.h"
#include "app/kit/ViewController/Storyboard.h"
#include "app/kit/ViewController/WindowController.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/BundleVersion.h"
#include "app/shell/DataFolders.h"
#include "app/shell/LoginViewController.h"
#include "app/shell/MainViewController.h"
#include "app/shell/SubdomainViewController.h"
#include "cocoa/Authorization/BXCAuth.h"
#include "cocoa/BXCAccountManager.h"
#include "cocoa/BXCTeam.h"
#include "core/director/director.h"
#include "core/user/user_manager.h"
#include "tests/app/support/app_session_fixture.h"
#include "tests/app/support/memory_credential_store.h"
#include "tests/support/test_environment.h"

namespace brixo::test {
namespace {

// Members enough, with names long enough, to outgrow the disk several times.
constexpr int kMembers = 4000;
constexpr char kDiskSize[] = "size=2m";

Json TeamOfManyMembers() {
  Json scenario = Json::parse(std::ifstream(TestSourceDir() + "/service/auth_scenario.json"));
  for (Json& route : scenario["routes"]) {
    if (route["path"] != "/api/mobile/team/misc") continue;
    Json& members = route["body"]["data"]["members"]["new"];
    for (int i = 0; i < kMembers; ++i) {
      const std::string id = "m" + std::to_string(i);
      members.push_back({{"uid", id},
                         {"name", "member" + std::to_string(i)},
                         {"display_name", id + " " + std::string(600, 'n')}});
    }
  }
  return scenario;
}

QString TeamFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/Brixo/t1");
}

// A tmpfs of its own over the team's folder while it lives.
class SmallDisk {
 public:
  SmallDisk() : folder_(TeamFolder().toStdString()) {
    QDir().mkpath(TeamFolder());
    mounted_ = geteuid() == 0 && mount("tmpfs", folder_.c_str(), "tmpfs", 0, kDiskSize) == 0;
  }
  ~SmallDisk() { Remove(); }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  // The user makes room: the folder is on the ordinary disk again.
  void Remove() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    mounted_ = false;
  }

 private:
  std::string folder_;
  bool mounted_ = false;
};

class FullDiskSignInTest : public AppSessionTest {
 protected:
  TestService::Options Options() const override {
    TestService::Options options;
    options.scenario = TeamOfManyMembers();
    return options;
  }

  void SetUp() override {
    AppSessionTest::SetUp();
    if (HasFatalFailure()) return;
    previousStore_ =
        BXKKeychain::sharedKeychain().replaceStore(std::make_unique<MemoryCredentialStore>());
    BundleVersion::setTextForTesting(QStringLiteral("100"));
    alertLocalWriteFailures(true);
  }

  void TearDown() override {
    alertLocalWriteFailures(false);
    BundleVersion::setTextForTesting(QString());
    const std::shared_ptr<BXCAccountManager> accounts = BXCAccountManager::sharedManager();
    for (const auto& team : accounts->fetchRegisteredTeams()) {
      accounts->unregisterWithTeamID(team->teamID());
    }
    AppSessionTest::TearDown();
    BXKKeychain::sharedKeychain().replaceStore(std::move(previousStore_));
    BXCAuth::setSharedAuth(nullptr);
  }

  LoginViewController* ShowLogin() {
    auto window = WindowController::create(
        Storyboard::main().instantiate(QStringLiteral("SubdomainViewController")));
    window->showWindow();
    ViewController* const subdomain = window->contentViewController();
    subdomain->view()
        ->findChild<QLineEdit*>(QStringLiteral("_subdomainTextField"))
        ->setText(QStringLiteral("acme"));
    subdomain->view()->findChild<QPushButton*>(QStringLiteral("_continueButton"))->click();
    return app().waitForSegue<LoginViewController>(QStringLiteral("subdomain2login"), kAppWait);
  }

  static QPushButton* SignInButton(LoginViewController& login) {
    return login.view()->findChild<QPushButton*>(QStringLiteral("_loginButton"));
  }

 private:
  std::shared_ptr<CredentialStore> previousStore_;
};

TEST_F(FullDiskSignInTest, TheFailedStoreIsToldOnceNoTeamIsShownAndSigningInAgainWorks) {
  AppDelegate delegate;
  delegate.setQuitFunction([] {});
  // The first screen clears an older version's data first, which a mount
  // point in the data folder would stop: the disk fills after it.
  LoginViewController* const login = ShowLogin();
  ASSERT_NE(login, nullptr);
  SmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (not root?)";
  login->view()
      ->findChild<QLineEdit*>(QStringLiteral("usernameTextField"))
      ->setText(QStringLiteral("u1"));
  login->view()
      ->findChild<QLineEdit*>(QStringLiteral("passwordTextField"))
      ->setText(QStringLiteral("pw"));
  SignInButton(*login)->click();

  ASSERT_TRUE(WaitFor([&] { return !app().alerts().isEmpty(); }, kAppWait * 4));
  const QString folder = TeamFolder() + QStringLiteral("/u1");
  const QString cause = qtTrId("S_LOCAL_DATA_DISK_FULL").arg(folder);
  EXPECT_EQ(app().alerts().front(), qtTrId("S_TEAM_NOT_STORED").arg(cause));
  // Told once: not again by the alert of failed writes, nor later.
  DrainEvents();
  EXPECT_FALSE(WaitFor([&] { return app().alerts().size() > 1; }, std::chrono::milliseconds(700)));
  EXPECT_EQ(app().segueCount(QStringLiteral("login2main")), 0);
  EXPECT_TRUE(BXCAccountManager::sharedManager()->fetchRegisteredTeams().empty());
  ASSERT_TRUE(WaitFor([&] { return !SignInButton(*login)->isHidden(); }));

  // Room made, the same screen signs in and shows the whole team.
  disk.Remove();
  SignInButton(*login)->click();
  ASSERT_NE(app().waitForSegue<MainViewController>(QStringLiteral("login2main"), kAppWait * 4),
            nullptr);
  const Director* const session = Director::DefaultDirector();
  ASSERT_NE(session, nullptr);
  EXPECT_GE(session->user_manager()->FetchUsersFromCache().size(), size_t{kMembers});
  EXPECT_EQ(app().alerts().size(), 1);
}

}  // namespace
}  // namespace brixo::test
