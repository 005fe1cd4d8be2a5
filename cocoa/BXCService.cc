/*
 * Wraps a core service whose texts are changed by building a new one. The factories go through the
 * setters, each setter through Replace, and the getters read whatever object is held at that
 * moment.
 */
#include "cocoa/BXCService.h"

#include <utility>

#include "cocoa/Utils/BXCUtils.h"

BXCService::BXCService() : service_(std::make_unique<brixo::Service>()) {}

std::shared_ptr<BXCService> BXCService::create() {
  return std::shared_ptr<BXCService>(new BXCService());
}

std::shared_ptr<BXCService> BXCService::createWithServiceID(const std::string& serviceID,
                                                            const std::string& displayName,
                                                            const std::string& avatarURL) {
  std::shared_ptr<BXCService> wrapper = create();
  wrapper->setServiceID(serviceID);
  wrapper->setDisplayName(displayName);
  wrapper->setAvatarURL(avatarURL);
  return wrapper;
}

std::shared_ptr<BXCService> BXCService::serviceWithCoreService(const brixo::Service& service) {
  // Only the three texts cross over; the new wrapper keeps the type of a fresh service.
  return createWithServiceID(service.id(), service.display_name(), service.avatar());
}

void BXCService::Replace(const std::string& id, const std::string& avatar,
                         const std::string& display_name) {
  // Finished before service_ is assigned, because the old service still supplies the type and two
  // of the texts.
  auto replaced = std::make_unique<brixo::Service>(id, avatar, display_name);
  replaced->set_type(service_->type());
  service_ = std::move(replaced);
}

void BXCService::setServiceID(const std::string& serviceID) {
  Replace(serviceID, service_->avatar(), service_->display_name());
}

void BXCService::setDisplayName(const std::string& displayName) {
  Replace(service_->id(), service_->avatar(), displayName);
}

void BXCService::setAvatarURL(const std::string& avatarURL) {
  Replace(service_->id(), avatarURL, service_->display_name());
}

// An avatar path "a.png" gives the base, a slash and "a.png"; an empty path leaves the base with
// its slash.
std::string BXCService::headerURL() const { return BXC_SERVICE_AVATAR_URL() + "/" + avatarURL(); }
