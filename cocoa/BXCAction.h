/*
 * Gives read access to a parsed core action. createWithJSON() fills the core object once, and the
 * getters then read from it on demand; nothing here changes it afterwards.
 */
#ifndef BRIXO_COCOA_BXC_ACTION_H_
#define BRIXO_COCOA_BXC_ACTION_H_

#include <cstdint>
#include <memory>
#include <string>

#include "core/chat/action.h"

// The change a feed message announces.
class BXCAction {
 public:
  // initWithJSON: a text that is not an action gives an empty one (type 0).
  static std::shared_ptr<BXCAction> createWithJSON(const std::string& JSON);

  BXCAction(const BXCAction&) = delete;
  BXCAction& operator=(const BXCAction&) = delete;

  // A negative core type is sign-extended: -1 reads as 18446744073709551615. Casting back to
  // int64_t, as BXCCallManager does, restores the signed number.
  uint64_t type() const { return static_cast<uint64_t>(int64_t{action_->type()}); }
  std::string channelID() const { return action_->channel_id(); }
  std::string serviceID() const { return action_->service_id(); }
  std::string entityID() const { return action_->entity_id(); }
  std::string additionID() const { return action_->addition_id(); }
  std::string UID() const { return action_->uid(); }
  std::string avatarURL() const { return action_->avatar_url(); }
  std::string displayName() const { return action_->display_name(); }
  std::string location() const { return action_->location(); }
  std::string occupation() const { return action_->occupation(); }
  std::string phoneNumber() const { return action_->phone_number(); }
  std::string username() const { return action_->username(); }
  std::string teamName() const { return action_->team_name(); }
  std::string teamDomain() const { return action_->team_domain(); }
  std::string sessionID() const { return action_->session_id(); }
  // BXCCallManager also reads this pair for a member who left, not only for one who joined.
  std::string groupCallJoinedUID() const { return action_->joined_uid(); }
  std::string groupCallJoinedPhoneNumber() const { return action_->joined_phone_number(); }

 private:
  BXCAction();

  // Set by the constructor and not replaced, so the getters read it unchecked.
  std::unique_ptr<brixo::Action> action_;
};

#endif  // BRIXO_COCOA_BXC_ACTION_H_
