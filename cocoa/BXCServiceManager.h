#ifndef BRIXO_COCOA_BXC_SERVICE_MANAGER_H_
#define BRIXO_COCOA_BXC_SERVICE_MANAGER_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cocoa/BXCManagerFront.h"
#include "cocoa/BXCNetworkingObject.h"
#include "cocoa/BXCTypes.h"

namespace brixo {
class Director;
class ServiceManager;
}  // namespace brixo

class BXCService;

// The services front of one session. Main thread. Once its session is
// replaced, operations fail with "NOT_FOUND" and reads are empty.
class BXCServiceManager : public BXCNetworkingObject,
                          public BXCManagerFront<brixo::ServiceManager> {
 public:
  using Services = std::vector<std::shared_ptr<BXCService>>;
  using ServiceBlock = std::function<void(std::shared_ptr<BXCService> service)>;
  using ServicesBlock = std::function<void(Services services)>;

  // init: stops the process unless a session is installed.
  static std::shared_ptr<BXCServiceManager> create();
  // The front of the installed session; null without one.
  static std::shared_ptr<BXCServiceManager> defaultManager();

  BXCServiceManager(const BXCServiceManager&) = delete;
  BXCServiceManager& operator=(const BXCServiceManager&) = delete;

  // Callbacks run on the main thread, after the cache took the answer; a
  // failure carries the core's text (code 200).

  // listServicesSuccess:failure: the answer replaces the cached list.
  void listServices(ServicesBlock success, BXCFailureBlock failure) const;
  // getServiceByServiceID:success:failure:
  void getServiceByServiceID(const std::string& serviceID, ServiceBlock success,
                             BXCFailureBlock failure) const;
  // fetchServiceFromCacheByServiceID: null when not cached.
  std::shared_ptr<BXCService> fetchServiceFromCacheByServiceID(const std::string& serviceID) const;

 private:
  explicit BXCServiceManager(std::weak_ptr<brixo::Director> core);
};

#endif  // BRIXO_COCOA_BXC_SERVICE_MANAGER_H_
