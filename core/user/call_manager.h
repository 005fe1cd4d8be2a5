#ifndef BRIXO_CORE_USER_CALL_MANAGER_H_
#define BRIXO_CORE_USER_CALL_MANAGER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/api/web_api.h"
#include "core/director/object_manager.h"
#include "core/sql/table.h"
#include "core/user/call.h"
#include "core/user/calling_bill.h"
#include "core/user/session.h"
#include "core/user/session_user.h"

namespace brixo {

// Telephone calls: records in "calls", their sessions in "callingSessions"
// and the talk-time bill in "bill". Keeps no time stamp.
class CallManager : public ObjectManager {
 public:
  using Completion = WebApiCompletion;
  using SessionIdCompletion = WebApi::TextCompletion;
  using CallsCompletion = std::function<void(bool ok, const std::string& error,
                                             std::vector<std::unique_ptr<Call>> calls)>;
  using CallCompletion = WebApi::CallCompletion;
  using CountCompletion = WebApi::MissedCallCountCompletion;
  using BillCompletion = WebApi::CallingBillCompletion;
  using SessionUsersCompletion = WebApi::SessionUsersCompletion;

  explicit CallManager(Director* director);
  ~CallManager() override;

  // Creates the missing tables; throws sql::Exception when SQLite fails.
  bool InitOrDie();

  // The call manager of the default director; null without one.
  static CallManager* DefaultManager();

  // Stores nothing.
  bool UpdateTimestamp(long timestamp) const override;
  long LastTimestamp() const override;

  // Cache. Each operation takes the database lock but the Unsafe ones, which
  // expect it held; SQLite failures throw sql::Exception. The batch writes
  // give false when rolled back.
  bool SaveCallsToCache(const std::vector<std::unique_ptr<Call>>& calls) const;
  void SaveCallToCache(const Call& call) const;
  void UnsafeSaveCallToCache(const Call& call) const;
  // In the database's order.
  std::vector<std::unique_ptr<Call>> FetchCallsFromCache() const;
  std::unique_ptr<Call> FetchCallFromCacheByCallId(const std::string& call_id) const;
  void DeleteAllCallsFromCache() const;
  void DeleteCallFromCacheByCallId(const std::string& call_id) const;

  bool InsertSessionsToCache(const std::vector<Session>& sessions) const;
  void InsertSessionToCache(const Session& session) const;
  void UnsafeInsertSessionToCache(const Session& session) const;
  // Latest start first.
  std::vector<Session> FetchSessionsFromCacheByCallId(const std::string& call_id) const;
  std::vector<Session> FetchSessionsFromCacheByMembers(
      const std::vector<std::string>& uids, const std::vector<std::string>& phones) const;
  void DeleteSessionsFromCacheByCallId(const std::string& call_id) const;
  void DeleteAllSessionsFromCache() const;
  // The record's sessions, then the record.
  void RazeCallFromCacheByCallId(const std::string& call_id) const;

  void SaveBillToCache(const CallingBill& bill) const;
  // The signed-in user's bill; null before one was fetched.
  std::unique_ptr<CallingBill> FetchMyBillFromCache() const;
  std::unique_ptr<CallingBill> FetchBillFromCacheByUid(const std::string& uid) const;
  void DeleteAllBillsFromCache() const;

  // Web operations: each completion runs once, on the main queue, after the
  // cache took a successful result. A completion that arrives after another
  // director was installed leaves the cache alone.
  void MakeCallByUid(const std::string& uid, SessionIdCompletion completion) const;
  void MakeCallByPhoneNumber(const std::string& phone, SessionIdCompletion completion) const;
  void MakeGroupCall(const std::vector<std::string>& uids, const std::vector<std::string>& phones,
                     SessionIdCompletion completion) const;
  // Repeats a cached call. "NOT_FOUND" (not cached) and "INVALID_INPUT" (no
  // member, or an unknown kind) are reported at once, before returning.
  void MakeCallByCallId(const std::string& call_id, SessionIdCompletion completion) const;
  void InviteToTalk(const std::string& session_id, const std::vector<std::string>& uids,
                    const std::vector<std::string>& phones, Completion completion) const;
  void CancelCallById(const std::string& session_id, Completion completion) const;
  // Replaces every cached call and session.
  void GetRecentCallingHistory(CallsCompletion completion) const;
  void GetCallDetailById(const std::string& call_id, CallCompletion completion) const;
  void GetAllMissedCallCount(CountCompletion completion) const;
  void ClearAllMissedCallCount(Completion completion) const;
  void GetMyCallingBill(BillCompletion completion) const;
  void NotifyToBindPhoneNumber(const std::vector<std::string>& uids, Completion completion) const;
  void GetSessionStatusBySessionId(const std::string& session_id,
                                   SessionUsersCompletion completion) const;
  void RemoveCallById(const std::string& call_id, Completion completion) const;

 private:
  std::unique_ptr<sql::Table> calls_table_;
  std::unique_ptr<sql::Table> sessions_table_;
  std::unique_ptr<sql::Table> bill_table_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_USER_CALL_MANAGER_H_
