/*
 * Keeps integration services in an SQLite table and refreshes it from web answers. InitOrDie must
 * run before the row reads and writes, which use the table object it creates. Writes build a
 * record from a service and store a timestamp with the change; reads go through ReadServices,
 * which turns rows back into services. The web calls write a successful answer to the cache before
 * handing it to the completion.
 */
#include "core/service/service_manager.h"

#include <utility>

#include "core/api/web_api.h"
#include "core/director/director.h"
#include "core/utils/check.h"
#include "core/utils/clock.h"

namespace brixo {
namespace {

// One key for the whole table: a write of a single service stamps it too.
const char kServiceTimestampKey[] = "service_ts";

const char kServicesTbName[] = "services";

const char kServiceId[] = "serviceID";
const char kServiceDisplayName[] = "displayName";
const char kServiceAvatarUrl[] = "avatarURL";

// The kUseEnd field closes the array, which is passed on without a length.
const sql::Field definition_services[] = {
    sql::Field(kServiceId, sql::kTypeText, sql::kFlagPrimaryKey),
    sql::Field(kServiceDisplayName, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(kServiceAvatarUrl, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(sql::kUseEnd),
};

}  // namespace

ServiceManager::ServiceManager(Director* director) : ObjectManager(director) {}

ServiceManager::~ServiceManager() = default;

// Null when there is no current director.
ServiceManager* ServiceManager::DefaultManager() {
  Director* director = Director::DefaultDirector();
  return director ? director->service_manager() : nullptr;
}

bool ServiceManager::InitOrDie() {
  sqlite3* handle = MainDatabaseHandler();
  if (!handle) return false;
  services_table_ = std::make_unique<sql::Table>(handle, kServicesTbName, definition_services);
  const bool success = CreateTableIfMissing(services_table_.get(), "service_idx", kServiceId);
  return BRIXO_CHECK(success);
}

bool ServiceManager::UpdateTimestamp(long timestamp) const {
  return UpdateTimestampForKey(timestamp, kServiceTimestampKey);
}

long ServiceManager::LastTimestamp() const { return LastTimestampForKey(kServiceTimestampKey); }

// The record holds no type, so a service read from the cache reports type 0 whatever the web
// answer gave.
std::unique_ptr<Service> ServiceManager::ServiceFromRecord(const sql::Record& record) {
  return std::make_unique<Service>(ColumnText(record, kServiceId),
                                   ColumnText(record, kServiceAvatarUrl),
                                   ColumnText(record, kServiceDisplayName));
}

sql::Record ServiceManager::RecordByService(const Service& service) const {
  // The record takes its columns from the table, so the table object must already exist.
  sql::Record record(services_table_->fields());
  record.setString(kServiceId, service.id());
  record.setString(kServiceDisplayName, service.display_name());
  record.setString(kServiceAvatarUrl, service.avatar());
  return record;
}

bool ServiceManager::SaveServiceToCache(const Service& service, long timestamp) const {
  return WriteThenStamp("SaveServiceToCache", timestamp,
                        [&] { return UnsafeSaveServiceToCache(service); });
}

bool ServiceManager::SaveServicesToCache(const Services& services, long timestamp) const {
  return Guarded("SaveServicesToCache", false, [&] {
    // The lock is taken before the transaction and, being declared first, is released after the
    // transaction object is destroyed.
    const auto lock = ScopedLock();
    ScopedTransaction transaction = Transaction();
    for (const auto& service : services) UnsafeSaveServiceToCache(*service);
    return CommitStamped(transaction, timestamp);
  });
}

// Takes no lock and stores no timestamp itself, so that the bulk writes can call it for each row
// inside their one transaction. A row with the same id is replaced.
bool ServiceManager::UnsafeSaveServiceToCache(const Service& service) const {
  const sql::Record record = RecordByService(service);
  return services_table_->addOrReplaceRecord(&record);
}

bool ServiceManager::InsertServiceIntoCache(const Service& service, long timestamp) const {
  return WriteThenStamp("InsertServiceIntoCache", timestamp, [&] {
    const sql::Record record = RecordByService(service);
    return services_table_->addRecordIfNotExists(&record, kServiceId, service.id());
  });
}

// The row is found by the service's own id, so an update cannot move a row to another id.
bool ServiceManager::UpdateServiceInCache(const Service& service, long timestamp) const {
  return WriteThenStamp("UpdateServiceInCache", timestamp, [&] {
    const sql::Record record = RecordByService(service);
    return services_table_->updateRecord(&record, Equals(kServiceId, service.id()));
  });
}

bool ServiceManager::DeleteServiceInCache(const std::string& service_id, long timestamp) const {
  return WriteThenStamp("DeleteServiceInCache", timestamp, [&] {
    return services_table_->deleteRecords(Equals(kServiceId, service_id));
  });
}

bool ServiceManager::DeleteAllServicesFromCache(long timestamp) const {
  // An empty condition selects every row.
  return WriteThenStamp("DeleteAllServicesFromCache", timestamp,
                        [&] { return services_table_->deleteRecords(""); });
}

bool ServiceManager::ReplaceServicesInCache(const Services& services, long timestamp) const {
  return Guarded("ReplaceServicesInCache", false, [&] {
    const auto lock = ScopedLock();
    ScopedTransaction transaction = Transaction();
    // Clearing and refilling share a transaction, so a rollback brings the old rows back.
    services_table_->deleteRecords("");
    for (const auto& service : services) UnsafeSaveServiceToCache(*service);
    return CommitStamped(transaction, timestamp);
  });
}

ServiceManager::Services ServiceManager::ReadServices(const std::string& condition) const {
  return ReadRows("FetchServicesFromCache", services_table_.get(), condition, &ServiceFromRecord);
}

ServiceManager::Services ServiceManager::FetchServicesFromCache() const { return ReadServices(""); }

std::unique_ptr<Service> ServiceManager::FetchServiceFromCacheByServiceId(
    const std::string& service_id) const {
  // The id is the primary key, so at most one row comes back.
  Services services = ReadServices(Equals(kServiceId, service_id));
  return services.empty() ? nullptr : std::move(services.front());
}

void ServiceManager::GetServices(ServicesCompletion completion) const {
  // The generation is read when the request is made and checked when the answer comes, to catch a
  // session change in between.
  WebApi::Api()->GetServices(
      [this, generation = Director::Generation(), completion = std::move(completion)](
          bool ok, const std::string& error, Services services) {
        if (SessionWasReplaced(generation)) return completion(false, kSessionReplacedError, {});
        if (!ok) return completion(false, error, {});
        // The cache write needs `services` before the move below empties it. A successful answer
        // with no services clears the table.
        ReplaceServicesInCache(services, Clock::NowSeconds());
        completion(true, error, std::move(services));
      });
}

void ServiceManager::GetServiceByServiceId(const std::string& service_id,
                                           ServiceCompletion completion) const {
  WebApi::Api()->GetServiceByServiceId(
      service_id, [this, generation = Director::Generation(), completion = std::move(completion)](
                      bool ok, const std::string& error, std::unique_ptr<Service> service) {
        if (SessionWasReplaced(generation))
          return completion(false, kSessionReplacedError, nullptr);
        // An answer that is ok but carries no service leaves the cache alone, and the completion
        // gets ok with null.
        if (ok && service) SaveServiceToCache(*service, Clock::NowSeconds());
        completion(ok, error, std::move(service));
      });
}

}  // namespace brixo
