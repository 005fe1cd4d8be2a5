#ifndef BRIXO_COCOA_BXC_MENU_H_
#define BRIXO_COCOA_BXC_MENU_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/user/menu.h"

// One entry of a service robot's menu.
class BXCMenu {
 public:
  // initWithMenuID:name:responseType:position:parentID:URL:UID:serviceID:
  // A missing parent id means a top-level entry, a missing URL no link.
  static std::shared_ptr<BXCMenu> createWithMenuID(
      const std::string& menuID, const std::string& name, uint64_t responseType, uint64_t position,
      const std::optional<std::string>& parentID, const std::optional<std::string>& URL,
      const std::string& UID, const std::string& serviceID);
  // menuWithCoreMenu:
  static std::shared_ptr<BXCMenu> menuWithCoreMenu(const brixo::Menu& menu);

  BXCMenu(const BXCMenu&) = delete;
  BXCMenu& operator=(const BXCMenu&) = delete;

  std::string menuID() const { return menu_->id(); }
  std::string name() const { return menu_->name(); }
  uint64_t responseType() const { return static_cast<uint32_t>(menu_->response_type()); }
  uint64_t position() const { return menu_->position(); }
  // nullopt for a top-level entry.
  std::optional<std::string> parentID() const;
  // nullopt for an entry without a link.
  std::optional<std::string> URL() const;
  // The robot's user id.
  std::string UID() const { return menu_->owner_uid(); }
  std::string serviceID() const { return menu_->service_id(); }

 private:
  explicit BXCMenu(std::unique_ptr<brixo::Menu> menu);

  std::unique_ptr<brixo::Menu> menu_;
};

#endif  // BRIXO_COCOA_BXC_MENU_H_
