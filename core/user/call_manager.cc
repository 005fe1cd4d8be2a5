#include "core/user/call_manager.h"

namespace brixo {
namespace {

const char kCallsTbName[] = "calls";
const char kSessionsTbName[] = "callingSessions";
const char kBillTbName[] = "bill";

const char kCallId[] = "callID";
const char kCallType[] = "type";
const char kUids[] = "uids";
const char kPhones[] = "phones";
const char kIsAcceptedTime[] = "isAcceptedTime";
const char kNumMissed[] = "numMissed";
const char kLastCalledAt[] = "lastCalledAt";
const char kStartedAt[] = "startedAt";
const char kTalkTime[] = "talkTime";
const char kSessionType[] = "type";
const char kAccepted[] = "accepted";
const char kUid[] = "uid";
const char kBasicTime[] = "basicTime";
const char kAdditionalTime[] = "additionalTime";
const char kRemainingTime[] = "remainingTime";

const sql::Field definition_calls[] = {
    sql::Field(kCallId, sql::kTypeText, sql::kFlagPrimaryKey),
    sql::Field(kCallType, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(kUids, sql::kTypeText),
    sql::Field(kPhones, sql::kTypeText),
    sql::Field(kIsAcceptedTime, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(kNumMissed, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(kLastCalledAt, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(sql::kUseEnd),
};

const sql::Field definition_sessions[] = {
    sql::Field(sql::kUseKey),
    sql::Field(kStartedAt, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(kTalkTime, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(kSessionType, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(kAccepted, sql::kTypeBool, sql::kFlagNotNull),
    sql::Field(kCallId, sql::kTypeText),
    sql::Field(sql::kUseEnd),
};

const sql::Field definition_calling_bill[] = {
    sql::Field(kUid, sql::kTypeText, sql::kFlagPrimaryKey),
    sql::Field(kBasicTime, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(kAdditionalTime, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(kRemainingTime, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(kStartedAt, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(sql::kUseEnd),
};

}  // namespace

CallManager::CallManager(Director* director) : ObjectManager(director) {}

CallManager::~CallManager() = default;

bool CallManager::InitOrDie() {
  sqlite3* handle = MainDatabaseHandler();
  if (!handle) return false;
  calls_table_ = std::make_unique<sql::Table>(handle, kCallsTbName, definition_calls);
  sessions_table_ = std::make_unique<sql::Table>(handle, kSessionsTbName, definition_sessions);
  bill_table_ = std::make_unique<sql::Table>(handle, kBillTbName, definition_calling_bill);
  return CreateTableIfMissing(calls_table_.get(), "cid_index", kCallId) &&
         CreateTableIfMissing(sessions_table_.get()) &&
         CreateTableIfMissing(bill_table_.get(), "uid_index", kUid);
}

bool CallManager::UpdateTimestamp(long /*timestamp*/) const { return true; }

long CallManager::LastTimestamp() const { return 0; }

}  // namespace brixo
