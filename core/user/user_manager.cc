#include "core/user/user_manager.h"

#include "core/director/director.h"
#include "core/utils/check.h"

namespace brixo {
namespace {

const char kUserTimestampKey[] = "user_last_time_stamp";

const char kContactsTbName[] = "contacts";
const char kPreferencesTbName[] = "userPreferences";
const char kMenusTbName[] = "menus";

const char kUserId[] = "userID";
const char kUsername[] = "username";
const char kDisplayName[] = "displayName";
const char kEmail[] = "email";
const char kHeaderUrl[] = "headerURL";
const char kStatus[] = "status";
const char kState[] = "state";
const char kRole[] = "role";
const char kDeleted[] = "deleted";
const char kPhoneNumber[] = "phoneNumber";
const char kDepartment[] = "department";
const char kJobTitle[] = "jobTitle";
const char kPreferenceJson[] = "preferenceJson";
const char kMenuId[] = "menuId";
const char kMenuName[] = "menuName";
const char kMenuResponseType[] = "menuResponseType";
const char kMenuPosition[] = "menuPosition";
const char kMenuParentId[] = "menuParentId";
const char kMenuUrl[] = "menuUrl";
const char kMenuUid[] = "uid";
const char kMenuServiceId[] = "serviceId";

const sql::Field definition_contacts[] = {
    sql::Field(kUserId, sql::kTypeText, sql::kFlagPrimaryKey),
    sql::Field(kUsername, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(kDisplayName, sql::kTypeText),
    sql::Field(kEmail, sql::kTypeText),
    sql::Field(kHeaderUrl, sql::kTypeText),
    sql::Field(kStatus, sql::kTypeInteger),
    sql::Field(kState, sql::kTypeInteger),
    sql::Field(kRole, sql::kTypeInteger),
    sql::Field(kDeleted, sql::kTypeBool),
    sql::Field(kPhoneNumber, sql::kTypeText),
    sql::Field(kDepartment, sql::kTypeText),
    sql::Field(kJobTitle, sql::kTypeText),
    sql::Field(sql::kUseEnd),
};

const sql::Field definition_preference[] = {
    sql::Field(kUserId, sql::kTypeText, sql::kFlagPrimaryKey),
    sql::Field(kPreferenceJson, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(sql::kUseEnd),
};

const sql::Field definition_menu[] = {
    sql::Field(kMenuId, sql::kTypeText, sql::kFlagPrimaryKey),
    sql::Field(kMenuName, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(kMenuResponseType, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(kMenuPosition, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(kMenuParentId, sql::kTypeText),
    sql::Field(kMenuUrl, sql::kTypeText),
    sql::Field(kMenuUid, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(kMenuServiceId, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(sql::kUseEnd),
};

}  // namespace

UserManager::UserManager(Director* director) : ObjectManager(director) {}

UserManager::~UserManager() = default;

UserManager* UserManager::DefaultManager() {
  Director* director = Director::DefaultDirector();
  return director ? director->user_manager() : nullptr;
}

bool UserManager::InitOrDie() {
  sqlite3* handle = MainDatabaseHandler();
  if (!handle) return false;
  contacts_table_ = std::make_unique<sql::Table>(handle, kContactsTbName, definition_contacts);
  preferences_table_ =
      std::make_unique<sql::Table>(handle, kPreferencesTbName, definition_preference);
  menus_table_ = std::make_unique<sql::Table>(handle, kMenusTbName, definition_menu);
  bool success = CreateTableIfMissing(contacts_table_.get(), "uid_idx", kUserId);
  if (!BRIXO_CHECK(success)) return false;
  success = CreateTableIfMissing(preferences_table_.get(), "uid_idx", kUserId);
  if (!BRIXO_CHECK(success)) return false;
  success = CreateTableIfMissing(menus_table_.get(), "menu_idx", kMenuId);
  return BRIXO_CHECK(success);
}

bool UserManager::UpdateTimestamp(long timestamp) const {
  return UpdateTimestampForKey(timestamp, kUserTimestampKey);
}

long UserManager::LastTimestamp() const { return LastTimestampForKey(kUserTimestampKey); }

}  // namespace brixo
