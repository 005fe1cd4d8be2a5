/*
 * Keeps a local table of direct-message sessions in step with the web API. A request captures the
 * director's generation, and its answer compares that first, then changes the cache, then runs the
 * caller's completion; ActiveIM changes no row and skips this. Single-row writes go through
 * WriteThenStamp and whole lists through one transaction, and both store a time stamp with the
 * data. InitOrDie has to succeed before the cache is used, since it creates the table object.
 */
#include "core/im/im_manager.h"

#include "core/director/director.h"
#include "core/utils/check.h"
#include "core/utils/clock.h"

namespace brixo {
namespace {

const char kImTimeStampKey[] = "im_last_time_stamp";

const char kSessionsTbName[] = "sessions";

const char kImId[] = "IMID";
const char kImFromUid[] = "fromUid";
const char kImToUid[] = "toUid";
const char kImCreatedAt[] = "createdAt";
const char kImCreatorUid[] = "creatorUid";
const char kImStarred[] = "starred";

const sql::Field definition_ims[] = {
    sql::Field(kImId, sql::kTypeText, sql::kFlagPrimaryKey),
    sql::Field(kImFromUid, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(kImToUid, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(kImCreatedAt, sql::kTypeInteger),
    sql::Field(kImCreatorUid, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(kImStarred, sql::kTypeBool),
    sql::Field(sql::kUseEnd),
};

}  // namespace

IMManager::IMManager(Director* director) : ObjectManager(director) {}

IMManager::~IMManager() = default;

IMManager* IMManager::DefaultManager() {
  Director* director = Director::DefaultDirector();
  // Null while there is no current director, so callers must test the result.
  return director ? director->im_manager() : nullptr;
}

bool IMManager::InitOrDie() {
  sqlite3* handle = MainDatabaseHandler();
  // No table object exists after this return, so the cache methods must not be called.
  if (!handle) return false;
  sessions_table_ = std::make_unique<sql::Table>(handle, kSessionsTbName, definition_ims);
  const bool success = CreateTableIfMissing(sessions_table_.get(), "im_idx", kImId);
  return BRIXO_CHECK(success);
}

bool IMManager::UpdateTimestamp(long timestamp) const {
  return UpdateTimestampForKey(timestamp, kImTimeStampKey);
}

long IMManager::LastTimestamp() const { return LastTimestampForKey(kImTimeStampKey); }

std::unique_ptr<IM> IMManager::IMFromRecord(const sql::Record& record) {
  return std::make_unique<IM>(ColumnText(record, kImId), ColumnText(record, kImFromUid),
                              ColumnText(record, kImToUid), ColumnText(record, kImCreatorUid),
                              ColumnInteger(record, kImCreatedAt), ColumnFlag(record, kImStarred));
}

sql::Record IMManager::RecordByIM(const IM& im) const {
  sql::Record record(sessions_table_->fields());
  record.setString(kImId, im.id());
  record.setString(kImFromUid, im.from_uid());
  record.setString(kImToUid, im.to_uid());
  record.setInteger(kImCreatedAt, im.created_at());
  record.setString(kImCreatorUid, im.creator());
  record.setBool(kImStarred, im.starred());
  return record;
}

bool IMManager::InsertImIntoCache(const IM& im, long timestamp) const {
  // The stamp is stored only when the lambda returns true. The lambda takes no lock itself;
  // WriteThenStamp does the guarding for all single-row writes.
  return WriteThenStamp("InsertImIntoCache", timestamp, [&] {
    const sql::Record record = RecordByIM(im);
    return sessions_table_->addRecordIfNotExists(&record, kImId, im.id());
  });
}

// Writes every column from `im`, not just the changed ones, so pass a session read from the cache
// with the change applied, as SetStarred does.
bool IMManager::UpdateImInCache(const IM& im, long timestamp) const {
  return WriteThenStamp("UpdateImInCache", timestamp, [&] {
    const sql::Record record = RecordByIM(im);
    return sessions_table_->updateRecord(&record, Equals(kImId, im.id()));
  });
}

bool IMManager::DeleteImInCache(const std::string& im_id, long timestamp) const {
  return WriteThenStamp("DeleteImInCache", timestamp,
                        [&] { return sessions_table_->deleteRecords(Equals(kImId, im_id)); });
}

bool IMManager::DeleteImInCache(const IM& im, long timestamp) const {
  return DeleteImInCache(im.id(), timestamp);
}

bool IMManager::DeleteAllImsFromCache(long timestamp) const {
  // The empty condition matches every row.
  return WriteThenStamp("DeleteAllImsFromCache", timestamp,
                        [&] { return sessions_table_->deleteRecords(""); });
}

bool IMManager::SaveImsToCache(const IMs& ims, long timestamp) const {
  return Guarded("SaveImsToCache", false, [&] {
    const auto lock = ScopedLock();
    // Declared after the lock and so destroyed before it: a transaction that was not committed
    // ends while the mutex is still held.
    ScopedTransaction transaction = Transaction();
    for (const auto& im : ims) UnsafeSaveImToCache(*im);
    // Rows and stamp go in with the same commit, so the stamp cannot run ahead of the rows. An
    // empty list still stores the stamp.
    return CommitStamped(transaction, timestamp);
  });
}

// Takes no lock and catches no SQLite exception; the caller must do both, as SaveImsToCache does.
// An existing row of the same id is replaced.
bool IMManager::UnsafeSaveImToCache(const IM& im) const {
  const sql::Record record = RecordByIM(im);
  return sessions_table_->addOrReplaceRecord(&record);
}

IMManager::IMs IMManager::ReadIms(const std::string& condition) const {
  return ReadRows("FetchImsFromCache", sessions_table_.get(), condition, &IMFromRecord);
}

IMManager::IMs IMManager::FetchImsFromCache() const { return ReadIms(""); }

// Null means either that no row has this id or that the read failed.
std::unique_ptr<IM> IMManager::FetchImFromCacheByImId(const std::string& im_id) const {
  IMs ims = ReadIms(Equals(kImId, im_id));
  return ims.empty() ? nullptr : std::move(ims.front());
}

// The table does not force toUid to be unique. If several rows match, the first one read is
// returned, and no order is asked for.
std::unique_ptr<IM> IMManager::FetchImFromCacheByToUid(const std::string& to_uid) const {
  IMs ims = ReadIms(Equals(kImToUid, to_uid));
  return ims.empty() ? nullptr : std::move(ims.front());
}

void IMManager::NewIM(const std::string& uid, IMCompletion completion) const {
  WebApi::Api()->PostNewIMRequest(
      uid, [this, generation = Director::Generation(), completion = std::move(completion)](
               bool ok, const std::string& error, std::unique_ptr<IM> session) {
        if (SessionWasReplaced(generation))
          return completion(false, kSessionReplacedError, nullptr);
        // Must come before the completion, which takes the session away by move. A null session is
        // passed on without a row being written.
        if (ok && session) InsertImIntoCache(*session, Clock::NowSeconds());
        completion(ok, error, std::move(session));
      });
}

void IMManager::GetIMs(IMsCompletion completion) const {
  // The stamp is the moment of asking, so nothing sent meanwhile is skipped.
  const long called_at = Clock::NowSeconds();
  // The answer carries three lists, and only the first is used.
  WebApi::Api()->GetIMs(called_at, [this, generation = Director::Generation(), called_at,
                                    completion = std::move(completion)](
                                       bool ok, const std::string& error, IMs sessions, IMs, IMs) {
    if (SessionWasReplaced(generation)) return completion(false, kSessionReplacedError, {});
    if (!ok) return completion(false, error, {});
    // Read back after a rolled-back store, the cache would pass for the server's list.
    if (!SaveImsToCache(sessions, called_at)) return completion(false, kNotStoredError, {});
    completion(true, "", FetchImsFromCache());
  });
}

void IMManager::ActiveIM(const std::string& im_id, Completion completion) const {
  // No row changes here, so the completion goes to the web API directly and no generation is
  // compared.
  WebApi::Api()->ActiveExistingIM(im_id, std::move(completion));
}

void IMManager::CloseIM(const std::string& im_id, Completion completion) const {
  WebApi::Api()->PutUnstarIM(im_id, [this, generation = Director::Generation(), im_id,
                                     completion = std::move(completion)](bool ok,
                                                                         const std::string& error) {
    if (SessionWasReplaced(generation)) return completion(false, kSessionReplacedError);
    // A failed unstar ends the call with its own error, and the delete request is not sent.
    if (!ok) return completion(false, error);
    // Passes on the generation taken before the first request; a fresh one would miss a session
    // change between the two steps. The outer lambda is not mutable, so its captured completion is
    // const and std::move copies it here.
    WebApi::Api()->DeleteIM(im_id, [this, generation, im_id, completion = std::move(completion)](
                                       bool deleted, const std::string& delete_error) {
      if (SessionWasReplaced(generation)) return completion(false, kSessionReplacedError);
      // The row stays when the server refuses the delete.
      if (deleted) DeleteImInCache(im_id, Clock::NowSeconds());
      completion(deleted, delete_error);
    });
  });
}

void IMManager::SetStarred(const std::string& im_id, bool starred, Completion completion) const {
  auto then = [this, generation = Director::Generation(), im_id, starred,
               completion = std::move(completion)](bool ok, const std::string& error) {
    if (SessionWasReplaced(generation)) return completion(false, kSessionReplacedError);
    if (ok) {
      // The row is read when the answer arrives, not before the request, so changes made to it in
      // the meantime are kept. A session that is not cached is skipped, and the caller still gets
      // the server's result.
      if (const std::unique_ptr<IM> im = FetchImFromCacheByImId(im_id)) {
        im->set_starred(starred);
        UpdateImInCache(*im, Clock::NowSeconds());
      }
    }
    completion(ok, error);
  };
  // Both requests take the same completion type, so one lambda serves either branch and is moved
  // into just one of them.
  if (starred) {
    WebApi::Api()->PutStarIM(im_id, std::move(then));
  } else {
    WebApi::Api()->PutUnstarIM(im_id, std::move(then));
  }
}

void IMManager::StarIM(const std::string& im_id, Completion completion) const {
  SetStarred(im_id, true, std::move(completion));
}

void IMManager::UnstarIM(const std::string& im_id, Completion completion) const {
  SetStarred(im_id, false, std::move(completion));
}

}  // namespace brixo
