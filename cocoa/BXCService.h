#ifndef BRIXO_COCOA_BXC_SERVICE_H_
#define BRIXO_COCOA_BXC_SERVICE_H_

#include <memory>
#include <string>

#include "core/service/service.h"

// An integration service of the team as the app sees it; its type is not shown.
class BXCService {
 public:
  // init: empty texts, type 0.
  static std::shared_ptr<BXCService> create();
  // initWithServiceID:displayName:avatarURL:
  static std::shared_ptr<BXCService> createWithServiceID(const std::string& serviceID,
                                                         const std::string& displayName,
                                                         const std::string& avatarURL);
  // serviceWithCoreService: keeps no link to `service`.
  static std::shared_ptr<BXCService> serviceWithCoreService(const brixo::Service& service);

  BXCService(const BXCService&) = delete;
  BXCService& operator=(const BXCService&) = delete;

  std::string serviceID() const { return service_->id(); }
  std::string displayName() const { return service_->display_name(); }
  // The avatar path as the service gives it.
  std::string avatarURL() const { return service_->avatar(); }
  void setServiceID(const std::string& serviceID);
  void setDisplayName(const std::string& displayName);
  void setAvatarURL(const std::string& avatarURL);

  // The avatar's full address under the service avatars' base.
  std::string headerURL() const;

 private:
  BXCService();
  // The core service with the given texts, keeping its type.
  void Replace(const std::string& id, const std::string& avatar, const std::string& display_name);

  std::unique_ptr<brixo::Service> service_;
};

#endif  // BRIXO_COCOA_BXC_SERVICE_H_
