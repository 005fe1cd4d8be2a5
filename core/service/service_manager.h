#ifndef BRIXO_CORE_SERVICE_SERVICE_MANAGER_H_
#define BRIXO_CORE_SERVICE_SERVICE_MANAGER_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/director/object_manager.h"
#include "core/service/service.h"
#include "core/sql/table.h"

namespace brixo {

// The team's integration services, in "services".
// Cache operations take the director's database mutex; an SQLite failure is
// logged and ends the operation with false, null or empty. Web completions
// of a replaced session report failure and leave the cache alone.
class ServiceManager : public ObjectManager {
 public:
  explicit ServiceManager(Director* director);
  ~ServiceManager() override;

  // The current director's service manager.
  static ServiceManager* DefaultManager();

  // Creates "services" when missing; throws sql::Exception when SQLite fails.
  bool InitOrDie();

  bool UpdateTimestamp(long timestamp) const override;
  long LastTimestamp() const override;

  using Services = std::vector<std::unique_ptr<Service>>;
  using ServicesCompletion =
      std::function<void(bool ok, const std::string& error, Services services)>;
  using ServiceCompletion =
      std::function<void(bool ok, const std::string& error, std::unique_ptr<Service> service)>;

  // ---- Cache. Single-row writes store `timestamp` when they succeed.
  bool SaveServiceToCache(const Service& service, long timestamp) const;
  // One transaction; rows missing from `services` stay. False when rolled back.
  bool SaveServicesToCache(const Services& services, long timestamp) const;
  bool UnsafeSaveServiceToCache(const Service& service) const;
  // Leaves an existing row of that id as it is.
  bool InsertServiceIntoCache(const Service& service, long timestamp) const;
  bool UpdateServiceInCache(const Service& service, long timestamp) const;
  bool DeleteServiceInCache(const std::string& service_id, long timestamp) const;
  bool DeleteAllServicesFromCache(long timestamp) const;

  Services FetchServicesFromCache() const;
  std::unique_ptr<Service> FetchServiceFromCacheByServiceId(const std::string& service_id) const;

  // ---- Web.
  // The answer replaces the whole table.
  void GetServices(ServicesCompletion completion) const;
  void GetServiceByServiceId(const std::string& service_id, ServiceCompletion completion) const;

 private:
  static std::unique_ptr<Service> ServiceFromRecord(const sql::Record& record);
  sql::Record RecordByService(const Service& service) const;
  Services ReadServices(const std::string& condition) const;
  // Empties the table and saves `services` in one transaction; false when
  // rolled back.
  bool ReplaceServicesInCache(const Services& services, long timestamp) const;

  std::unique_ptr<sql::Table> services_table_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_SERVICE_SERVICE_MANAGER_H_
