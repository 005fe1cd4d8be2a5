/*
 * Puts the registry of signed-in teams behind one process-wide object. The constructor builds and
 * opens the core registry and installs it as the core's shared manager; the destructor takes it
 * away again. The methods keep no state of their own: they pass each call to that shared manager,
 * so they depend on it staying installed between those two points.
 */
#include "cocoa/BXCAccountManager.h"

#include <utility>

#include "cocoa/BXCTeam.h"
#include "core/account/account_manager.h"
#include "core/user/team.h"
#include "core/utils/file_utils.h"

using brixo::AccountManager;

BXCAccountManager::BXCAccountManager() {
  auto registry = std::make_unique<AccountManager>(
      brixo::FileUtils::SharedFileUtils()->PreferredDocumentPath());
  // A registry that could not open its database stays empty; the failed
  // check has been reported.
  registry->InitOrDie();
  // Installed only after InitOrDie() has returned, so code that asks for the shared manager does
  // not meet a registry still being opened.
  AccountManager::ResetSharedManager(std::move(registry));
}

BXCAccountManager::~BXCAccountManager() { AccountManager::PurgeSharedManager(); }

std::shared_ptr<BXCAccountManager> BXCAccountManager::sharedManager() {
  // The private constructor is out of reach of std::make_shared, hence the plain new.
  static const std::shared_ptr<BXCAccountManager> shared(new BXCAccountManager());
  return shared;
}

void BXCAccountManager::registerWithTeam(const BXCTeam& team, const std::string& username) const {
  AccountManager::SharedManager()->Register(team.coreTeam(), username);
}

void BXCAccountManager::unregisterWithTeamID(const std::string& teamID) const {
  AccountManager::SharedManager()->Unregister(teamID);
}

std::vector<std::shared_ptr<BXCTeam>> BXCAccountManager::fetchRegisteredTeams() const {
  std::vector<std::shared_ptr<BXCTeam>> teams;
  for (const auto& team : AccountManager::SharedManager()->RegisteredSubdomains()) {
    teams.push_back(BXCTeam::teamWithCoreTeam(*team));
  }
  return teams;
}

std::string BXCAccountManager::usernameForTeamID(const std::string& teamID) const {
  return AccountManager::SharedManager()->UsernameForTeamId(teamID);
}

std::string BXCAccountManager::subdomainForTeamID(const std::string& teamID) const {
  return AccountManager::SharedManager()->SubdomainForTeamId(teamID);
}

std::string BXCAccountManager::lastTeamID() const {
  return AccountManager::SharedManager()->LastTeamId();
}
