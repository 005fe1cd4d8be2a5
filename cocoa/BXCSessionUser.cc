/*
 * Wraps a call participant and translates the core's empty texts into the app's missing values.
 * The getters turn an empty uid or number into nullopt; the setters take the unchanged fields
 * straight from the core object, so an empty text stays empty from one change to the next.
 */
#include "cocoa/BXCSessionUser.h"

#include <utility>

namespace {

std::optional<std::string> NilWhenEmpty(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

BXCSessionUser::BXCSessionUser(std::unique_ptr<brixo::SessionUser> user) : user_(std::move(user)) {}

std::shared_ptr<BXCSessionUser> BXCSessionUser::createWithUID(const std::string& UID,
                                                              const std::string& phoneNumber,
                                                              bool active) {
  return std::shared_ptr<BXCSessionUser>(
      new BXCSessionUser(std::make_unique<brixo::SessionUser>(UID, phoneNumber, active)));
}

std::shared_ptr<BXCSessionUser> BXCSessionUser::sessionUserWithCoreSessionUser(
    const brixo::SessionUser& sessionUser) {
  // Copied, so later changes to this wrapper do not reach the caller's participant.
  return std::shared_ptr<BXCSessionUser>(
      new BXCSessionUser(std::make_unique<brixo::SessionUser>(sessionUser)));
}

std::optional<std::string> BXCSessionUser::UID() const { return NilWhenEmpty(user_->uid()); }

std::optional<std::string> BXCSessionUser::phoneNumber() const {
  return NilWhenEmpty(user_->phone());
}

// The core participant has no setters: each change builds a new one.
void BXCSessionUser::setUID(const std::string& UID) {
  // The new object is complete before the assignment frees the old one, whose getters are read
  // here.
  user_ = std::make_unique<brixo::SessionUser>(UID, user_->phone(), user_->active());
}

void BXCSessionUser::setPhoneNumber(const std::string& phoneNumber) {
  user_ = std::make_unique<brixo::SessionUser>(user_->uid(), phoneNumber, user_->active());
}

void BXCSessionUser::setActive(bool active) {
  user_ = std::make_unique<brixo::SessionUser>(user_->uid(), user_->phone(), active);
}
