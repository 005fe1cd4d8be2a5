#ifndef BRIXO_CORE_IM_IM_MANAGER_H_
#define BRIXO_CORE_IM_IM_MANAGER_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/api/web_api.h"
#include "core/director/object_manager.h"
#include "core/im/im.h"
#include "core/sql/table.h"

namespace brixo {

// The signed-in user's direct-message sessions, in "sessions".
// Cache operations take the director's database mutex; an SQLite failure is
// logged and ends the operation with false, null or empty. Web completions
// of a replaced session report failure and leave the cache alone.
class IMManager : public ObjectManager {
 public:
  explicit IMManager(Director* director);
  ~IMManager() override;

  // The current director's direct-message manager.
  static IMManager* DefaultManager();

  // Creates "sessions" when missing; throws sql::Exception when SQLite fails.
  bool InitOrDie();

  bool UpdateTimestamp(long timestamp) const override;
  long LastTimestamp() const override;

  using IMs = std::vector<std::unique_ptr<IM>>;
  using Completion = std::function<void(bool ok, const std::string& error)>;
  using IMCompletion =
      std::function<void(bool ok, const std::string& error, std::unique_ptr<IM> session)>;
  using IMsCompletion = std::function<void(bool ok, const std::string& error, IMs sessions)>;

  // ---- Cache. Single-row writes store `timestamp` when they succeed.
  // Leaves an existing row of that id as it is.
  bool InsertImIntoCache(const IM& im, long timestamp) const;
  bool UpdateImInCache(const IM& im, long timestamp) const;
  bool DeleteImInCache(const std::string& im_id, long timestamp) const;
  bool DeleteImInCache(const IM& im, long timestamp) const;
  bool DeleteAllImsFromCache(long timestamp) const;
  // One transaction; rows missing from `ims` stay. False when rolled back.
  bool SaveImsToCache(const IMs& ims, long timestamp) const;
  bool UnsafeSaveImToCache(const IM& im) const;

  IMs FetchImsFromCache() const;
  std::unique_ptr<IM> FetchImFromCacheByImId(const std::string& im_id) const;
  std::unique_ptr<IM> FetchImFromCacheByToUid(const std::string& to_uid) const;

  // ---- Web.
  void NewIM(const std::string& uid, IMCompletion completion) const;
  // Reports every cached session, also those the server no longer lists.
  void GetIMs(IMsCompletion completion) const;
  void ActiveIM(const std::string& im_id, Completion completion) const;
  // Unstars, then deletes; each step only after the previous one succeeded.
  void CloseIM(const std::string& im_id, Completion completion) const;
  void StarIM(const std::string& im_id, Completion completion) const;
  void UnstarIM(const std::string& im_id, Completion completion) const;

 private:
  static std::unique_ptr<IM> IMFromRecord(const sql::Record& record);
  sql::Record RecordByIM(const IM& im) const;
  IMs ReadIms(const std::string& condition) const;
  void SetStarred(const std::string& im_id, bool starred, Completion completion) const;

  std::unique_ptr<sql::Table> sessions_table_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_IM_IM_MANAGER_H_
