/*
 * Keeps the signed-in teams in a key-value table inside a SQLite-style local database, one JSON
 * record under each team id plus one extra row naming the team registered last. Register writes
 * both rows through ToJson; the lookups go back through ReadRecord and ParseAcctJson. InitOrDie
 * has to succeed first: until then the table pointer is null, writes do nothing and lookups come
 * back empty. One instance can be placed in a process-wide slot, which owns it.
 */
#include "core/account/account_manager.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "core/sql/kv_table.h"
#include "core/sql/local_database.h"
#include "core/sql/sql_database.h"
#include "core/sql/sql_exception.h"
#include "core/user/team.h"
#include "core/utils/check.h"
#include "core/utils/clock.h"
#include "core/utils/file_utils.h"
#include "core/utils/json.h"
#include "core/utils/json_writer.h"
#include "core/utils/log.h"

namespace brixo {
namespace {

const char kAccountsDbName[] = "/Accounts.db";
const char kLastTeamSqlKey[] = "last_team";

const char kJsonAcctRegisterTime[] = "reg_time";
const char kJsonAcctTeamDomain[] = "team_domain";
const char kJsonAcctTeamId[] = "team_id";
const char kJsonAcctTeamName[] = "team_name";
const char kJsonAcctUsername[] = "username";

std::unique_ptr<AccountManager> shared_manager_;

// Leading decimal digits; anything else reads as 0.
int64_t ReadRegisterTime(const std::string& text) {
  // from_chars leaves the value alone when it finds no number or one too large, so the 0 set here
  // is the result in both cases; "12ab" gives 12.
  int64_t seconds = 0;
  std::from_chars(text.data(), text.data() + text.size(), seconds);
  return seconds;
}

}  // namespace

AccountManager::AccountManager(const std::string& root) : root_(root) {}

// Defined here because the header only declares sql::Database and KvTable, and unique_ptr needs
// the full types to delete them.
AccountManager::~AccountManager() = default;

bool AccountManager::InitOrDie() {
  if (root_.empty()) return false;
  const FileUtils* files = FileUtils::SharedFileUtils();
  if (!files->IsFileExist(root_)) files->CreateFolderAtPath(root_.c_str());

  // The table works on the database's handle, so on a repeated call it must go before the database
  // it was built on is replaced.
  kv_table_.reset();
  database_ = std::make_unique<sql::Database>();
  bool success = false;
  try {
    LocalDatabase::Open(*database_, root_ + kAccountsDbName);
    success = true;
  } catch (const sql::Exception& e) {
    log_error("AccountManager::InitOrDie: %s", e.msg().c_str());
  }
  // Returning here leaves the table pointer null, which is what the other methods test before they
  // touch the database.
  if (!BRIXO_CHECK(success)) return false;

  kv_table_ = std::make_unique<KvTable>(database_->getHandle());
  success = kv_table_->InitOrDie();
  if (!BRIXO_CHECK(success)) {
    kv_table_.reset();
    return false;
  }
  return true;
}

void AccountManager::ResetSharedManager(std::unique_ptr<AccountManager> manager) {
  // The assignment deletes the previous manager, so pointers obtained earlier from SharedManager()
  // dangle from here on.
  shared_manager_ = std::move(manager);
}

AccountManager* AccountManager::SharedManager() { return shared_manager_.get(); }

void AccountManager::PurgeSharedManager() { shared_manager_.reset(); }

void AccountManager::Register(const Team& team, const std::string& username) const {
  if (!kv_table_) return;
  // Registering a team again overwrites its record under the same key, with a fresh time.
  kv_table_->Set(team.id(), ToJson(team, username));
  kv_table_->Set(kLastTeamSqlKey, team.id());
}

void AccountManager::Unregister(const std::string& team_id) const {
  if (!kv_table_) return;
  kv_table_->Set(team_id, std::string());
  std::string last_team;
  // The marker is cleared only if it names this team; removing another team leaves the last one
  // marked.
  if (kv_table_->Get(kLastTeamSqlKey, &last_team) && last_team == team_id) {
    kv_table_->Set(kLastTeamSqlKey, std::string());
  }
}

std::vector<std::unique_ptr<Team>> AccountManager::RegisteredSubdomains() const {
  struct SortData {
    std::unique_ptr<Team> team;
    int64_t reg_time = 0;
  };
  std::vector<SortData> registered;
  for (const std::string& team_id : AllTeamIds()) {
    std::string record;
    SortData data;
    // No null test is needed here: without a table AllTeamIds() returns an empty list and the loop
    // body does not run.
    if (kv_table_->Get(team_id, &record) &&
        ParseAcctJson(record, &data.team, nullptr, &data.reg_time)) {
      registered.push_back(std::move(data));
    }
  }
  // Stable: teams registered in the same second keep their row order.
  std::stable_sort(registered.begin(), registered.end(),
                   [](const SortData& a, const SortData& b) { return a.reg_time < b.reg_time; });
  std::vector<std::unique_ptr<Team>> teams;
  for (SortData& data : registered) teams.push_back(std::move(data.team));
  return teams;
}

std::vector<std::string> AccountManager::AllTeamIds() const {
  std::vector<std::string> team_ids;
  if (!kv_table_) return team_ids;
  for (std::string& key : kv_table_->AllKeys()) {
    // The marker shares the table with the records, so its key has to be kept out of the list of
    // ids.
    if (key != kLastTeamSqlKey) team_ids.push_back(std::move(key));
  }
  return team_ids;
}

std::string AccountManager::ToJson(const Team& team, const std::string& username) const {
  // The time is stored as decimal text, the form ParseAcctJson reads back. RegisteredSubdomains
  // sorts by it, so registering again moves a team to the end.
  const int64_t now = Clock::NowSeconds();
  log("AccountManager register %s at %lld", team.subdomain().c_str(), static_cast<long long>(now));
  return json::Write(Json{
      {kJsonAcctRegisterTime, std::to_string(now)},
      {kJsonAcctTeamDomain, team.subdomain()},
      {kJsonAcctTeamId, team.id()},
      {kJsonAcctTeamName, team.name()},
      {kJsonAcctUsername, username},
  });
}

bool AccountManager::ParseAcctJson(const std::string& text, std::unique_ptr<Team>* team,
                                   std::string* username, int64_t* reg_time) const {
  Json record;
  std::string error;
  if (!json::Parse(text, &record, &error) || !record.is_object()) {
    // Text such as "[]" is valid JSON but no object; the parser then has no message of its own to
    // log.
    if (error.empty()) error = "not an object";
    log_error("Account ParseAcctJson died with error %s", error.c_str());
    return false;
  }
  if (team != nullptr) {
    *team = std::make_unique<Team>(json::Text(record, kJsonAcctTeamId),
                                   json::Text(record, kJsonAcctTeamDomain),
                                   json::Text(record, kJsonAcctTeamName));
  }
  if (username != nullptr) *username = json::Text(record, kJsonAcctUsername);
  if (reg_time != nullptr) *reg_time = ReadRegisterTime(json::Text(record, kJsonAcctRegisterTime));
  return true;
}

std::string AccountManager::UsernameForTeamId(const std::string& team_id) const {
  std::string username;
  ReadRecord(team_id, nullptr, &username);
  return username;
}

std::string AccountManager::SubdomainForTeamId(const std::string& team_id) const {
  std::unique_ptr<Team> team = TeamForTeamId(team_id);
  return team ? team->subdomain() : std::string();
}

std::unique_ptr<Team> AccountManager::TeamForTeamId(const std::string& team_id) const {
  std::unique_ptr<Team> team;
  ReadRecord(team_id, &team, nullptr);
  return team;
}

std::string AccountManager::LastTeamId() const {
  std::string last_team;
  // An empty marker, as Unregister leaves it, counts as none. With A and then B registered,
  // removing B clears the marker and A, the earliest row, is returned.
  if (kv_table_ && kv_table_->Get(kLastTeamSqlKey, &last_team) && !last_team.empty()) {
    return last_team;
  }
  const std::vector<std::string> team_ids = AllTeamIds();
  return team_ids.empty() ? std::string() : team_ids.front();
}

void AccountManager::ReadRecord(const std::string& team_id, std::unique_ptr<Team>* team,
                                std::string* username) const {
  std::string record;
  if (kv_table_ && kv_table_->Get(team_id, &record)) {
    ParseAcctJson(record, team, username, nullptr);
  }
}

}  // namespace brixo
