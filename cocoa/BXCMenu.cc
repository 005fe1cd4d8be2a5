/*
 * Translates between optional values and the core menu, which has no notion of a missing parent or
 * link. Creation stores the core's default string for a missing value, and the getters turn that
 * string back into nullopt.
 */
#include "cocoa/BXCMenu.h"

#include <utility>

#include "cocoa/BXCTypes.h"

namespace {

// The contents are compared, so a default string passed in explicitly also reads back as nullopt.
std::optional<std::string> NilWhenDefault(const std::string& value, const char* default_value) {
  if (value == default_value) return std::nullopt;
  return value;
}

}  // namespace

BXCMenu::BXCMenu(std::unique_ptr<brixo::Menu> menu) : menu_(std::move(menu)) {}

std::shared_ptr<BXCMenu> BXCMenu::createWithMenuID(
    const std::string& menuID, const std::string& name, uint64_t responseType, uint64_t position,
    const std::optional<std::string>& parentID, const std::optional<std::string>& URL,
    const std::string& UID, const std::string& serviceID) {
  // Position keeps just its low 32 bits: 4294967297 is stored as 1.
  return std::shared_ptr<BXCMenu>(new BXCMenu(std::make_unique<brixo::Menu>(
      menuID, name, static_cast<brixo::Menu::ResponseType>(BXCLowInt32(responseType)),
      static_cast<uint32_t>(position), parentID.value_or(brixo::Menu::kDefaultParentId),
      URL.value_or(brixo::Menu::kDefaultUrl), UID, serviceID)));
}

std::shared_ptr<BXCMenu> BXCMenu::menuWithCoreMenu(const brixo::Menu& menu) {
  return std::shared_ptr<BXCMenu>(new BXCMenu(std::make_unique<brixo::Menu>(menu)));
}

std::optional<std::string> BXCMenu::parentID() const {
  return NilWhenDefault(menu_->parent_id(), brixo::Menu::kDefaultParentId);
}

std::optional<std::string> BXCMenu::URL() const {
  return NilWhenDefault(menu_->url(), brixo::Menu::kDefaultUrl);
}
