/*
 * Passes service requests to the core's service manager and turns its answers into wrappers the
 * app can hold. Each request enters through WithCore, which hands it the manager of the session
 * this front belongs to; listing and lookup answer through callbacks, the cache read by return
 * value. create() binds to the current default director, while defaultManager() returns the front
 * that the director already has.
 */
#include "cocoa/BXCServiceManager.h"

#include <utility>

#include "cocoa/BXCDirector.h"
#include "cocoa/BXCService.h"
#include "cocoa/Utils/BXCUtils.h"
#include "core/director/director.h"
#include "core/service/service_manager.h"

namespace {

using brixo::Service;
using brixo::ServiceManager;

// Null stays null, so a cache miss or an answer without a service is not dereferenced.
std::shared_ptr<BXCService> ServiceFrom(const std::unique_ptr<Service>& service) {
  return service ? BXCService::serviceWithCoreService(*service) : nullptr;
}

}  // namespace

// The director is passed on as a weak reference: a front kept by the app does not keep a replaced
// session alive.
BXCServiceManager::BXCServiceManager(std::weak_ptr<brixo::Director> core)
    : BXCManagerFront(std::move(core), &brixo::Director::service_manager) {}

std::shared_ptr<BXCServiceManager> BXCServiceManager::create() {
  BXCAssertTeamExists();
  return std::shared_ptr<BXCServiceManager>(
      new BXCServiceManager(brixo::Director::SharedDefaultDirector()));
}

std::shared_ptr<BXCServiceManager> BXCServiceManager::defaultManager() {
  const std::shared_ptr<BXCDirector> director = BXCDirector::defaultDirector();
  return director ? director->serviceManager() : nullptr;
}

void BXCServiceManager::listServices(ServicesBlock success, BXCFailureBlock failure) const {
  WithCore(failure, [&](ServiceManager& services) {
    // The callbacks move into the completion, which still owns them once this call's parameters
    // are gone.
    services.GetServices([success = std::move(success), failure = std::move(failure)](
                             bool ok, const std::string& error, ServiceManager::Services list) {
      // Returning here keeps success from running after a failure.
      if (!ok) return BXCInvoke(failure, BXCErrorWithNSString(error));
      BXCInvoke(success, BXCWrapEach(list, ServiceFrom));
    });
  });
}

void BXCServiceManager::getServiceByServiceID(const std::string& serviceID, ServiceBlock success,
                                              BXCFailureBlock failure) const {
  WithCore(failure, [&](ServiceManager& services) {
    services.GetServiceByServiceId(
        serviceID, [success = std::move(success), failure = std::move(failure)](
                       bool ok, const std::string& error, std::unique_ptr<Service> service) {
          if (!ok) return BXCInvoke(failure, BXCErrorWithNSString(error));
          BXCInvoke(success, ServiceFrom(service));
        });
  });
}

std::shared_ptr<BXCService> BXCServiceManager::fetchServiceFromCacheByServiceID(
    const std::string& serviceID) const {
  return WithCore([&](ServiceManager& services) {
    return ServiceFrom(services.FetchServiceFromCacheByServiceId(serviceID));
  });
}
