#ifndef BRIXO_CORE_USER_CALL_MANAGER_H_
#define BRIXO_CORE_USER_CALL_MANAGER_H_

#include <memory>
#include <string>
#include <vector>

#include "core/director/object_manager.h"
#include "core/sql/table.h"
#include "core/user/call.h"
#include "core/user/calling_bill.h"
#include "core/user/session.h"

namespace brixo {

// Telephone calls: records in "calls", their sessions in "callingSessions"
// and the talk-time bill in "bill". Keeps no time stamp.
class CallManager : public ObjectManager {
 public:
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
  // expect it held; SQLite failures throw sql::Exception.
  void SaveCallsToCache(const std::vector<std::unique_ptr<Call>>& calls) const;
  void SaveCallToCache(const Call& call) const;
  void UnsafeSaveCallToCache(const Call& call) const;
  // In the database's order.
  std::vector<std::unique_ptr<Call>> FetchCallsFromCache() const;
  std::unique_ptr<Call> FetchCallFromCacheByCallId(const std::string& call_id) const;
  void DeleteAllCallsFromCache() const;
  void DeleteCallFromCacheByCallId(const std::string& call_id) const;

  void InsertSessionsToCache(const std::vector<Session>& sessions) const;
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

 private:
  std::unique_ptr<sql::Table> calls_table_;
  std::unique_ptr<sql::Table> sessions_table_;
  std::unique_ptr<sql::Table> bill_table_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_USER_CALL_MANAGER_H_
