#include "tests/app/support/app_session_fixture.h"

#include <QDir>
#include <QStandardPaths>
#include <utility>

#include "app/kit/BXKWebImageManager.h"
#include "app/kit/TeamNames.h"
#include "cocoa/BXCIM.h"
#include "cocoa/BXCIMManager.h"
#include "cocoa/BXCTeam.h"
#include "cocoa/BXCToken.h"
#include "cocoa/BXCUser.h"
#include "cocoa/BXCUserManager.h"
#include "core/channel/channel.h"
#include "core/channel/channel_manager.h"
#include "core/director/director.h"
#include "core/im/im.h"
#include "core/service/service.h"
#include "core/service/service_manager.h"
#include "core/user/user.h"
#include "core/utils/clock.h"
#include "core/xmpp/xmpp_client.h"
#include "support/time_scale.h"

namespace brixo::test {
namespace {

template <typename Model>
Model Read(const Json& item) {
  Model model;
  EXPECT_TRUE(model.InitWithJsonOrDie(item.dump())) << item.dump();
  return model;
}

}  // namespace

void AppSessionTest::SetUp() {
  WebApiTest::SetUp();
  if (HasFatalFailure()) return;
  // Every test starts with empty caches, also when one process runs them all.
  QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
       QStringLiteral("/Brixo/t1"))
      .removeRecursively();
  BXKWebImageManager::sharedManager().clearMemory();
  recorder_ = std::make_unique<AppRecorder>();
}

void AppSessionTest::TearDown() {
  WaitForPictureDownloads([this] {
    if (serviceStarted()) service().ReadAvailableEvents();
  });
  recorder_.reset();
  TeamNames::set({});
  BXCDirector::resetDefaultDirector(nullptr);
  XmppClient::ResetSharedClient(nullptr);
  DrainEvents();
  WebApiTest::TearDown();
}

void AppSessionTest::RecordAnew() {
  recorder_.reset();
  recorder_ = std::make_unique<AppRecorder>();
}

std::shared_ptr<BXCDirector> AppSessionTest::SignIn(const std::string& uid) {
  const auto token = BXCToken::createWithUID(uid, "access-" + uid, "xmpp-" + uid, "secret-" + uid);
  const auto me = BXCUser::createWithUserID(uid, "name-" + uid, "User " + uid, uid + "@brixo.test",
                                            "", 1, 1, "", "", "");
  const auto team = BXCTeam::createWithTeamID("t1", "Acme", "acme");
  auto director = BXCDirector::createWithToken(*token, *me, *team, 0, "1", "dev-1", "APPSTORE");
  if (!director) {
    ADD_FAILURE() << "no director for " << uid;
    return nullptr;
  }
  // Short, as the tests of a refused reconnect wait it out; long enough for
  // a sign-in to the chat service on a loaded machine.
  director->connectTimeoutSeconds = ScaledSeconds(3);
  BXCDirector::resetDefaultDirector(director);
  director->resetManagers();
  // Shared, so that a completion after the wait gave up touches nothing gone.
  const auto outcome = std::make_shared<std::pair<int, int>>(0, 0);
  director->connect([outcome] { ++outcome->first; },
                    [outcome](const BXCError&) { ++outcome->second; });
  if (!WaitFor([&] { return outcome->first + outcome->second > 0; }) || outcome->first != 1) {
    ADD_FAILURE() << "session of " << uid << " did not connect";
    return nullptr;
  }
  return director;
}

void AppSessionTest::FillCaches(const Json& data) {
  BXCUserManager::Users users;
  for (const Json& item : data.value("users", Json::array())) {
    users.push_back(BXCUser::userWithCoreUser(Read<User>(item)));
  }
  if (!users.empty()) BXCUserManager::defaultManager()->saveUserListToCache(users);
  // Through the core, so that the members of the reply are stored with the
  // channel (the object API's channel leaves them out).
  for (const Json& item : data.value("channels", Json::array())) {
    Director::DefaultDirector()->channel_manager()->InsertChannelIntoCache(Read<Channel>(item),
                                                                           Clock::NowSeconds());
  }
  for (const Json& item : data.value("ims", Json::array())) {
    BXCIMManager::defaultManager()->saveIMToCache(*BXCIM::IMWithCoreIM(Read<IM>(item)));
  }
  ServiceManager::Services services;
  for (const Json& item : data.value("services", Json::array())) {
    services.push_back(std::make_unique<Service>(Read<Service>(item)));
  }
  if (!services.empty()) {
    Director::DefaultDirector()->service_manager()->SaveServicesToCache(services, 1);
  }
}

}  // namespace brixo::test
