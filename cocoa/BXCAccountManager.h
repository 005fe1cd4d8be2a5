#ifndef BRIXO_COCOA_BXC_ACCOUNT_MANAGER_H_
#define BRIXO_COCOA_BXC_ACCOUNT_MANAGER_H_

#include <memory>
#include <string>
#include <vector>

class BXCTeam;

// The teams signed in to on this machine. Creating it opens "Accounts.db" in
// the data root, so the cache migration must have run before. Main thread.
class BXCAccountManager {
 public:
  // Created once, on first use.
  static std::shared_ptr<BXCAccountManager> sharedManager();

  ~BXCAccountManager();
  BXCAccountManager(const BXCAccountManager&) = delete;
  BXCAccountManager& operator=(const BXCAccountManager&) = delete;

  // registerWithTeam:username:
  void registerWithTeam(const BXCTeam& team, const std::string& username) const;
  // unregisterWithTeamID:
  void unregisterWithTeamID(const std::string& teamID) const;
  // Oldest registration first.
  std::vector<std::shared_ptr<BXCTeam>> fetchRegisteredTeams() const;
  // The three answer "" for a team that is not registered.
  std::string usernameForTeamID(const std::string& teamID) const;
  std::string subdomainForTeamID(const std::string& teamID) const;
  std::string lastTeamID() const;

 private:
  BXCAccountManager();
};

#endif  // BRIXO_COCOA_BXC_ACCOUNT_MANAGER_H_
