/*
 * Keeps calls, their sessions and calling bills in three SQLite tables and passes call requests on
 * to the web API. The cache methods work under the manager's scoped lock, because a fetch fills
 * the shared table object and its rows must be turned into separate objects before another fetch
 * replaces them. Helpers translate between those objects and table records in both directions.
 * Requests that bring back calls or bills write them to the cache first and then hand them to the
 * caller's completion, but only while the director that started the request is still current.
 * InitOrDie() has to succeed before any cache method runs.
 */
#include "core/user/call_manager.h"

#include <algorithm>
#include <utility>

#include "core/director/director.h"
#include "core/sql/sql_common.h"
#include "core/user/user.h"
#include "core/utils/log.h"

namespace brixo {
namespace {

const char kCallsTbName[] = "calls";
const char kCallingSessionsTbName[] = "callingSessions";
const char kBillTbName[] = "bill";

// These names are part of the stored database. Table::create() leaves an existing table alone, so
// a column renamed here would be missing from databases already made.
const char kCallId[] = "callID";
const char kCallType[] = "type";
const char kUids[] = "uids";
const char kPhones[] = "phones";
const char kIsAcceptedTime[] = "isAcceptedTime";
const char kNumMissed[] = "numMissed";
const char kLastCalledAt[] = "lastCalledAt";
const char kStartedAt[] = "startedAt";
const char kTalkTime[] = "talkTime";
// The same column name as kCallType, but in the sessions table, where it holds the session's own
// type.
const char kSessionType[] = "type";
const char kAccepted[] = "accepted";
const char kUid[] = "uid";
const char kBasicTime[] = "basicTime";
const char kAdditionalTime[] = "additionalTime";
const char kRemainingTime[] = "remainingTime";

// The reply-code texts of 404 and 401, so callers treat local and server
// failures alike.
const char kNotFound[] = "NOT_FOUND";
const char kInvalidInput[] = "INVALID_INPUT";

// Table receives only a pointer to this array and no length, so the kUseEnd entry must stay last.
// callID is the primary key, so saving a call again replaces its row instead of adding a second
// one.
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

// callID is a plain column here because one call can have many sessions. Nothing marks two rows as
// the same session, so inserting a session twice stores it twice.
const sql::Field definition_sessions[] = {
    sql::Field(sql::kUseKey),
    sql::Field(kStartedAt, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(kTalkTime, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(kSessionType, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(kAccepted, sql::kTypeBool, sql::kFlagNotNull),
    sql::Field(kCallId, sql::kTypeText),
    sql::Field(sql::kUseEnd),
};

// The uid is the primary key, which keeps one bill per user; saving a newer bill replaces the
// older.
const sql::Field definition_calling_bill[] = {
    sql::Field(kUid, sql::kTypeText, sql::kFlagPrimaryKey),
    sql::Field(kBasicTime, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(kAdditionalTime, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(kRemainingTime, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(kStartedAt, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(sql::kUseEnd),
};

// Lists are kept as "a,b": no escaping, so empty elements and commas inside
// one do not come back.
std::string JoinList(const std::vector<std::string>& list) {
  std::string text;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) text += ',';
    text += list[i];
  }
  return text;
}

std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> list;
  size_t start = 0;
  // For "a,,b" the pieces end at 1, 2 and 4: "a" is kept, the empty piece at 2 is skipped, "b" is
  // kept, and start becomes 5, past the size of 4. An empty text runs the loop once and gives an
  // empty list.
  while (start <= text.size()) {
    // After the last comma find() gives npos, which min() cuts down to the text's size.
    const size_t end = std::min(text.find(',', start), text.size());
    if (end > start) list.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return list;
}

// True while the director that was current when a request started still is:
// only then may its completion touch the manager.
class SameDirector {
 public:
  // The generation is read at construction, so the object has to be made when the request is sent,
  // as the lambda captures below do, and not inside the completion.
  SameDirector() : generation_(Director::Generation()) {}
  bool operator()() const { return Director::Generation() == generation_; }

 private:
  // A number and not a pointer, since a new director could be placed at the address of a destroyed
  // one.
  uint64_t generation_;
};

// Fits both the calls and the sessions table, as they share the column name callID. lit() is
// needed because Table puts conditions into the statement verbatim.
std::string CallIdIs(const std::string& call_id) {
  return std::string(kCallId) + "=" + sql::lit(call_id);
}

std::string UidIs(const std::string& uid) { return std::string(kUid) + "=" + sql::lit(uid); }

// Gives 0 both when the row hands back no value and when the value is null, so callers cannot tell
// either from a stored 0.
int64_t IntegerOf(const sql::Record& row, const char* column) {
  const sql::Value* value = row.getValue(column);
  return value ? value->asInteger() : 0;
}

std::string TextOf(const sql::Record& row, const char* column) {
  const sql::Value* value = row.getValue(column);
  return value ? value->asString() : std::string();
}

bool FlagOf(const sql::Record& row, const char* column) {
  const sql::Value* value = row.getValue(column);
  return value && value->asBool();
}

// The counterpart of CallFromRecord(): a new column needs an entry in definition_calls and a line
// in both functions, or it is lost on the way through the cache.
sql::Record RecordByCall(const sql::Table& table, const Call& call) {
  sql::Record row(table.fields());
  row.setString(kCallId, call.id());
  row.setInteger(kCallType, call.type());
  // Despite its name the column holds the latest_status flag and no time; FlagOf() reads it back.
  row.setBool(kIsAcceptedTime, call.latest_status());
  row.setInteger(kNumMissed, call.unread_count());
  row.setInteger(kLastCalledAt, call.latest_time());
  row.setString(kUids, JoinList(call.uids()));
  row.setString(kPhones, JoinList(call.phone_numbers()));
  return row;
}

// The stored type is cast without a check, so a call can carry a number outside the enum;
// MakeCallByCallId() handles that case. The lists come back without empty elements.
std::unique_ptr<Call> CallFromRecord(const sql::Record& row) {
  return std::make_unique<Call>(
      TextOf(row, kCallId), static_cast<Call::Type>(IntegerOf(row, kCallType)),
      SplitList(TextOf(row, kUids)), SplitList(TextOf(row, kPhones)), FlagOf(row, kIsAcceptedTime),
      static_cast<int32_t>(IntegerOf(row, kNumMissed)), IntegerOf(row, kLastCalledAt));
}

// The kUseKey column is left unset here, and SessionFromRecord() does not read it either.
sql::Record RecordBySession(const sql::Table& table, const Session& session) {
  sql::Record row(table.fields());
  row.setInteger(kStartedAt, session.start_at());
  row.setInteger(kTalkTime, session.duration());
  row.setBool(kAccepted, session.accepted());
  row.setInteger(kSessionType, session.type());
  row.setString(kCallId, session.call_id());
  return row;
}

Session SessionFromRecord(const sql::Record& row) {
  Session session;
  session.set_start_at(IntegerOf(row, kStartedAt));
  session.set_duration(static_cast<int32_t>(IntegerOf(row, kTalkTime)));
  session.set_accepted(FlagOf(row, kAccepted));
  session.set_type(static_cast<int32_t>(IntegerOf(row, kSessionType)));
  session.set_call_id(TextOf(row, kCallId));
  return session;
}

sql::Record RecordByBill(const sql::Table& table, const CallingBill& bill) {
  sql::Record row(table.fields());
  row.setString(kUid, bill.uid());
  row.setInteger(kBasicTime, bill.basic());
  row.setInteger(kAdditionalTime, bill.addition());
  row.setInteger(kRemainingTime, bill.current());
  // The bill's start date shares the column name startedAt with the sessions table, where it is
  // the start of one session.
  row.setInteger(kStartedAt, bill.start_date());
  return row;
}

std::unique_ptr<CallingBill> BillFromRecord(const sql::Record& row) {
  auto bill = std::make_unique<CallingBill>();
  bill->set_uid(TextOf(row, kUid));
  bill->set_basic(static_cast<uint32_t>(IntegerOf(row, kBasicTime)));
  bill->set_addition(static_cast<uint32_t>(IntegerOf(row, kAdditionalTime)));
  bill->set_current(static_cast<uint32_t>(IntegerOf(row, kRemainingTime)));
  bill->set_start_date(IntegerOf(row, kStartedAt));
  return bill;
}

}  // namespace

CallManager::CallManager(Director* director) : ObjectManager(director) {}

CallManager::~CallManager() = default;

bool CallManager::InitOrDie() {
  sqlite3* handle = MainDatabaseHandler();
  // Without a database the table pointers stay null, and the cache methods use them unchecked, so
  // a false result means the cache must not be used.
  if (!handle) return false;
  calls_table_ = std::make_unique<sql::Table>(handle, kCallsTbName, definition_calls);
  sessions_table_ =
      std::make_unique<sql::Table>(handle, kCallingSessionsTbName, definition_sessions);
  bill_table_ = std::make_unique<sql::Table>(handle, kBillTbName, definition_calling_bill);
  // The tables are made in this order and the first failure skips the rest.
  return CreateTableIfMissing(calls_table_.get(), "cid_index", kCallId) &&
         CreateTableIfMissing(sessions_table_.get()) &&
         CreateTableIfMissing(bill_table_.get(), "uid_index", kUid);
}

CallManager* CallManager::DefaultManager() {
  // There may be no current director, so callers have to check the result for null.
  Director* director = Director::DefaultDirector();
  return director ? director->call_manager() : nullptr;
}

// Nothing is stored: the update reports success and LastTimestamp() stays 0.
bool CallManager::UpdateTimestamp(long /*timestamp*/) const { return true; }

long CallManager::LastTimestamp() const { return 0; }

bool CallManager::SaveCallsToCache(const std::vector<std::unique_ptr<Call>>& calls) const {
  return Guarded("CallManager::SaveCallsToCache", false, [&] {
    // The lock is declared before the transaction and so is released after it: no other thread
    // gets the tables while the transaction is still open.
    const auto lock = ScopedLock();
    ScopedTransaction transaction = Transaction();
    // The pointers must not be null. A save that throws leaves the loop before Commit() is
    // reached, so the list is never committed in part.
    for (const auto& call : calls) UnsafeSaveCallToCache(*call);
    return transaction.Commit();
  });
}

void CallManager::SaveCallToCache(const Call& call) const {
  Guarded("CallManager::SaveCallToCache", false, [&] {
    const auto lock = ScopedLock();
    UnsafeSaveCallToCache(call);
    return true;
  });
}

// Takes no lock of its own; the caller must hold it, as both callers here do. That lets a whole
// list be saved under one lock and one transaction.
void CallManager::UnsafeSaveCallToCache(const Call& call) const {
  const sql::Record row = RecordByCall(*calls_table_, call);
  calls_table_->addOrReplaceRecord(&row);
}

std::vector<std::unique_ptr<Call>> CallManager::FetchCallsFromCache() const {
  return Guarded("CallManager::FetchCallsFromCache", std::vector<std::unique_ptr<Call>>(),
                 [&]() -> std::vector<std::unique_ptr<Call>> {
                   std::vector<std::unique_ptr<Call>> calls;
                   const auto lock = ScopedLock();
                   if (!calls_table_->open()) return calls;
                   // The rows belong to calls_table_ and last until its next fetch, so they are
                   // converted while the lock is held; the returned calls no longer depend on the
                   // table.
                   for (int i = 0; i < calls_table_->recordCount(); ++i) {
                     calls.push_back(CallFromRecord(*calls_table_->getRecord(i)));
                   }
                   return calls;
                 });
}

std::unique_ptr<Call> CallManager::FetchCallFromCacheByCallId(const std::string& call_id) const {
  // The lambda names its return type because one path returns nullptr and the other a unique_ptr,
  // from which no common type could be deduced.
  return Guarded("CallManager::FetchCallFromCacheByCallId", std::unique_ptr<Call>(),
                 [&]() -> std::unique_ptr<Call> {
                   const auto lock = ScopedLock();
                   if (!calls_table_->open(CallIdIs(call_id)) || calls_table_->recordCount() == 0)
                     return nullptr;
                   return CallFromRecord(*calls_table_->getTopRecord());
                 });
}

void CallManager::DeleteAllCallsFromCache() const {
  Guarded("CallManager::DeleteAllCallsFromCache", false, [&] {
    const auto lock = ScopedLock();
    // An empty condition removes every row and keeps the table itself.
    calls_table_->deleteRecords("");
    return true;
  });
}

void CallManager::DeleteCallFromCacheByCallId(const std::string& call_id) const {
  Guarded("CallManager::DeleteCallFromCacheByCallId", false, [&] {
    const auto lock = ScopedLock();
    calls_table_->deleteRecords(CallIdIs(call_id));
    return true;
  });
}

bool CallManager::InsertSessionsToCache(const std::vector<Session>& sessions) const {
  return Guarded("CallManager::InsertSessionsToCache", false, [&] {
    const auto lock = ScopedLock();
    ScopedTransaction transaction = Transaction();
    // Goes through the variant without a lock, since the lock is already held here; Commit() comes
    // only after the last insert.
    for (const Session& session : sessions) UnsafeInsertSessionToCache(session);
    return transaction.Commit();
  });
}

void CallManager::InsertSessionToCache(const Session& session) const {
  Guarded("CallManager::InsertSessionToCache", false, [&] {
    const auto lock = ScopedLock();
    UnsafeInsertSessionToCache(session);
    return true;
  });
}

// The caller must hold the lock. This adds a row and never replaces one, so a caller that reloads
// sessions has to delete the old ones first.
void CallManager::UnsafeInsertSessionToCache(const Session& session) const {
  const sql::Record row = RecordBySession(*sessions_table_, session);
  sessions_table_->addRecord(&row);
}

std::vector<Session> CallManager::FetchSessionsFromCacheByCallId(const std::string& call_id) const {
  return Guarded("CallManager::FetchSessionsFromCacheByCallId", std::vector<Session>(),
                 [&]() -> std::vector<Session> {
                   std::vector<Session> sessions;
                   {
                     // The inner block ends the lock before the sort, which touches only the local
                     // list.
                     const auto lock = ScopedLock();
                     if (!sessions_table_->open(CallIdIs(call_id))) return sessions;
                     for (int i = 0; i < sessions_table_->recordCount(); ++i) {
                       sessions.push_back(SessionFromRecord(*sessions_table_->getRecord(i)));
                     }
                   }
                   // Newest first: starts 10, 30, 20 come back as 30, 20, 10. Sessions with the
                   // same start keep the order in which the table gave them.
                   std::stable_sort(sessions.begin(), sessions.end(),
                                    [](const Session& a, const Session& b) {
                                      return a.start_at() > b.start_at();
                                    });
                   return sessions;
                 });
}

std::vector<Session> CallManager::FetchSessionsFromCacheByMembers(
    const std::vector<std::string>& uids, const std::vector<std::string>& phones) const {
  // Finds sessions only where the stored call id equals the hash of these members. The order of
  // the members does not matter, but one more or one fewer gives another id and an empty list.
  return FetchSessionsFromCacheByCallId(Call::CallIdFromUidsAndNumbers(uids, phones));
}

void CallManager::DeleteSessionsFromCacheByCallId(const std::string& call_id) const {
  Guarded("CallManager::DeleteSessionsFromCacheByCallId", false, [&] {
    const auto lock = ScopedLock();
    sessions_table_->deleteRecords(CallIdIs(call_id));
    return true;
  });
}

void CallManager::DeleteAllSessionsFromCache() const {
  Guarded("CallManager::DeleteAllSessionsFromCache", false, [&] {
    const auto lock = ScopedLock();
    sessions_table_->deleteRecords("");
    return true;
  });
}

void CallManager::RazeCallFromCacheByCallId(const std::string& call_id) const {
  // Each step takes the lock by itself, so another thread can run between them. With the sessions
  // deleted first, a stop in between leaves a call without sessions and not sessions whose call is
  // gone.
  DeleteSessionsFromCacheByCallId(call_id);
  DeleteCallFromCacheByCallId(call_id);
}

void CallManager::SaveBillToCache(const CallingBill& bill) const {
  Guarded("CallManager::SaveBillToCache", false, [&] {
    const auto lock = ScopedLock();
    const sql::Record row = RecordByBill(*bill_table_, bill);
    bill_table_->addOrReplaceRecord(&row);
    return true;
  });
}

std::unique_ptr<CallingBill> CallManager::FetchMyBillFromCache() const {
  // The shared pointer keeps the user alive during the lookup. Without a current user the result
  // is null, the same as for a user with no cached bill.
  const std::shared_ptr<const User> me = director()->me();
  return me ? FetchBillFromCacheByUid(me->uid()) : nullptr;
}

std::unique_ptr<CallingBill> CallManager::FetchBillFromCacheByUid(const std::string& uid) const {
  return Guarded("CallManager::FetchBillFromCacheByUid", std::unique_ptr<CallingBill>(),
                 [&]() -> std::unique_ptr<CallingBill> {
                   const auto lock = ScopedLock();
                   if (!bill_table_->open(UidIs(uid)) || bill_table_->recordCount() == 0)
                     return nullptr;
                   return BillFromRecord(*bill_table_->getTopRecord());
                 });
}

void CallManager::DeleteAllBillsFromCache() const {
  Guarded("CallManager::DeleteAllBillsFromCache", false, [&] {
    const auto lock = ScopedLock();
    bill_table_->deleteRecords("");
    return true;
  });
}

void CallManager::MakeCallByUid(const std::string& uid, SessionIdCompletion completion) const {
  // The third argument is false for calls to one member or number and true for group calls.
  WebApi::Api()->PostMakeCall({uid}, {}, false, std::move(completion));
}

void CallManager::MakeCallByPhoneNumber(const std::string& phone,
                                        SessionIdCompletion completion) const {
  WebApi::Api()->PostMakeCall({}, {phone}, false, std::move(completion));
}

void CallManager::MakeGroupCall(const std::vector<std::string>& uids,
                                const std::vector<std::string>& phones,
                                SessionIdCompletion completion) const {
  WebApi::Api()->PostMakeCall(uids, phones, true, std::move(completion));
}

void CallManager::MakeCallByCallId(const std::string& call_id,
                                   SessionIdCompletion completion) const {
  // The call is a separate object and the lock is free again by the time the request goes out.
  // When no call is found, the completion runs right here, before this method returns.
  const std::unique_ptr<Call> call = FetchCallFromCacheByCallId(call_id);
  if (!call) {
    completion(false, kNotFound, std::string());
    return;
  }
  // There is no default case: a stored type other than 1 or 2, such as 0, falls past the switch
  // and ends in INVALID_INPUT.
  switch (call->type()) {
    case Call::kGroup:
      MakeGroupCall(call->uids(), call->phone_numbers(), std::move(completion));
      return;
    case Call::kIndividual:
      // A uid takes precedence over a phone number, and only the first entry of the chosen list is
      // called.
      if (!call->uids().empty()) {
        MakeCallByUid(call->uids().front(), std::move(completion));
      } else if (!call->phone_numbers().empty()) {
        MakeCallByPhoneNumber(call->phone_numbers().front(), std::move(completion));
      } else {
        log("CallManager::MakeCallByCallId failed with invalid input");
        completion(false, kInvalidInput, std::string());
      }
      return;
  }
  log("CallManager::MakeCallByCallId unknown call type");
  completion(false, kInvalidInput, std::string());
}

void CallManager::InviteToTalk(const std::string& session_id, const std::vector<std::string>& uids,
                               const std::vector<std::string>& phones,
                               Completion completion) const {
  WebApi::Api()->PutInviteToTalk(session_id, uids, phones, std::move(completion));
}

// Takes the id of a session, unlike RemoveCallById(), which takes the id of a call in the history.
void CallManager::CancelCallById(const std::string& session_id, Completion completion) const {
  WebApi::Api()->DeleteCallById(session_id, std::move(completion));
}

void CallManager::GetRecentCallingHistory(CallsCompletion completion) const {
  WebApi::Api()->GetRecentCallingHistory(
      [this, same_director = SameDirector(), completion = std::move(completion)](
          bool ok, const std::string& error, std::vector<std::unique_ptr<Call>> calls,
          std::vector<Session> sessions) {
        // same_director() guards every use of this, since the manager may be gone when the reply
        // comes. The old rows are deleted first because saving alone would keep calls the server
        // no longer lists and would store the sessions a second time. A good reply with no calls
        // therefore empties the cache.
        if (ok && same_director()) {
          DeleteAllCallsFromCache();
          SaveCallsToCache(calls);
          DeleteAllSessionsFromCache();
          InsertSessionsToCache(sessions);
        }
        // Comes last because the move empties the list that was just saved. It runs on failure and
        // after a change of director too, so the caller gets an answer either way.
        completion(ok, error, std::move(calls));
      });
}

void CallManager::GetCallDetailById(const std::string& call_id, CallCompletion completion) const {
  WebApi::Api()->GetCallDetailById(
      call_id, [this, same_director = SameDirector(), completion = std::move(completion)](
                   bool ok, const std::string& error, std::unique_ptr<Call> call) {
        // A reply can be good and still carry no call, hence the second check. Saving has to come
        // before the move below, which leaves the pointer null.
        if (ok && call && same_director()) SaveCallToCache(*call);
        completion(ok, error, std::move(call));
      });
}

void CallManager::GetAllMissedCallCount(CountCompletion completion) const {
  WebApi::Api()->GetMissedCallCount(std::move(completion));
}

void CallManager::ClearAllMissedCallCount(Completion completion) const {
  // Goes to the server only; numMissed in the calls table changes when a call is next saved.
  WebApi::Api()->PutClearAllMissedCallCount(std::move(completion));
}

void CallManager::GetMyCallingBill(BillCompletion completion) const {
  WebApi::Api()->GetMyCallingBill(
      [this, same_director = SameDirector(), completion = std::move(completion)](
          bool ok, const std::string& error, std::unique_ptr<CallingBill> bill) {
        // The bill is stored under the uid it carries, so FetchMyBillFromCache() finds it only if
        // that is the current user's uid.
        if (ok && bill && same_director()) SaveBillToCache(*bill);
        completion(ok, error, std::move(bill));
      });
}

void CallManager::NotifyToBindPhoneNumber(const std::vector<std::string>& uids,
                                          Completion completion) const {
  WebApi::Api()->PostNotifyToBindPhoneNumber(uids, std::move(completion));
}

void CallManager::GetSessionStatusBySessionId(const std::string& session_id,
                                              SessionUsersCompletion completion) const {
  WebApi::Api()->GetSessionStatusByID(session_id, std::move(completion));
}

void CallManager::RemoveCallById(const std::string& call_id, Completion completion) const {
  WebApi::Api()->DeleteCallHistoryById(
      call_id, [this, call_id, same_director = SameDirector(), completion = std::move(completion)](
                   bool ok, const std::string& error) {
        // The cached call and its sessions go only after the server has agreed, so a failed
        // request leaves the history as it was.
        if (ok && same_director()) RazeCallFromCacheByCallId(call_id);
        completion(ok, error);
      });
}

}  // namespace brixo
