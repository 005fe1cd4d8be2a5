#ifndef BRIXO_CORE_ACCOUNT_ACCOUNT_MANAGER_H_
#define BRIXO_CORE_ACCOUNT_ACCOUNT_MANAGER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sql {
class Database;
}

namespace brixo {

class KvTable;
class Team;

// The teams signed in to on this machine, kept across launches in
// "Accounts.db" under the data root: one JSON record per team id and the id
// of the team registered last. Main thread only.
class AccountManager {
 public:
  explicit AccountManager(const std::string& root);
  virtual ~AccountManager();
  AccountManager(const AccountManager&) = delete;
  AccountManager& operator=(const AccountManager&) = delete;

  // Opens (and makes) the root folder and "Accounts.db". False for an empty
  // root, or with the check reported when the database or its table cannot
  // be made; such a registry stays empty.
  bool InitOrDie();

  // Replaces (and deletes) the registry in the slot.
  static void ResetSharedManager(std::unique_ptr<AccountManager> manager);
  static AccountManager* SharedManager();
  static void PurgeSharedManager();

  // Stamps the record with the current time and marks the team last.
  void Register(const Team& team, const std::string& username) const;
  void Unregister(const std::string& team_id) const;

  // Oldest registration first; damaged records are left out.
  std::vector<std::unique_ptr<Team>> RegisteredSubdomains() const;
  // Row order: a team registered again comes last.
  std::vector<std::string> AllTeamIds() const;

  std::string ToJson(const Team& team, const std::string& username) const;
  // Each output may be null. False, logged, for text that is no JSON object.
  bool ParseAcctJson(const std::string& text, std::unique_ptr<Team>* team, std::string* username,
                     int64_t* reg_time) const;

  // "" (or null) when the team is not registered or its record is damaged.
  std::string UsernameForTeamId(const std::string& team_id) const;
  std::string SubdomainForTeamId(const std::string& team_id) const;
  std::unique_ptr<Team> TeamForTeamId(const std::string& team_id) const;

  // The team marked last, else the earliest row, else "".
  std::string LastTeamId() const;

 private:
  // Leaves the outputs alone when the team is absent or its record is damaged.
  void ReadRecord(const std::string& team_id, std::unique_ptr<Team>* team,
                  std::string* username) const;

  std::string root_;
  std::unique_ptr<sql::Database> database_;
  std::unique_ptr<KvTable> kv_table_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_ACCOUNT_ACCOUNT_MANAGER_H_
