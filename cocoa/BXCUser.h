#ifndef BRIXO_COCOA_BXC_USER_H_
#define BRIXO_COCOA_BXC_USER_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cocoa/BXCTypes.h"
#include "core/user/user.h"

// Presence.
using BXCStatusType = brixo::User::Status;
inline constexpr BXCStatusType BXCStatusTypeOffline = BXCStatusType::kStatusOffline;
inline constexpr BXCStatusType BXCStatusTypeOnline = BXCStatusType::kStatusOnline;
inline constexpr BXCStatusType BXCStatusTypeBusy = BXCStatusType::kStatusBusy;
inline constexpr BXCStatusType BXCStatusTypeAway = BXCStatusType::kStatusAway;

// A team member.
class BXCUser {
 public:
  // initWithUserID:username:displayName:email:headerURL:role:state:phoneNumber:jobTitle:department:
  // ("" stands for a missing display name, e-mail, avatar, number, title or
  // department). The user is not deleted and offline.
  static std::shared_ptr<BXCUser> createWithUserID(
      const std::string& userID, const std::string& username, const std::string& displayName,
      const std::string& email, const std::string& headerURL, uint64_t role, uint64_t state,
      const std::string& phoneNumber, const std::string& jobTitle, const std::string& department);
  // userWithCoreUser: (the deleted flag is not carried over)
  static std::shared_ptr<BXCUser> userWithCoreUser(const brixo::User& user);
  // The signed-in user; null before a session exists.
  static std::shared_ptr<BXCUser> me();

  BXCUser(const BXCUser&) = delete;
  BXCUser& operator=(const BXCUser&) = delete;

  std::string userID() const { return user_->uid(); }
  std::string name() const { return user_->username(); }
  std::string displayName() const { return user_->display_name(); }
  // The avatar file name as stored.
  std::string headerURL() const { return user_->avatar(); }
  std::string email() const { return user_->email(); }
  std::string phoneNumber() const { return user_->mobile(); }
  std::string jobTitle() const { return user_->job_title(); }
  std::string department() const { return user_->department(); }
  // 4 administrator, 5 bot.
  uint64_t role() const { return static_cast<uint32_t>(user_->role()); }
  BXCStatusType status() const { return user_->status(); }
  // 1 active.
  uint64_t state() const { return static_cast<uint32_t>(user_->state()); }

  void setRole(uint64_t role);
  void setStatus(BXCStatusType status) { user_->set_status(status); }
  void setState(uint64_t state);

  // headerURLWithViewSize:scale: the avatar picture for a view of that size
  // on a screen of that scale; nullopt without an avatar or for a file name
  // without ".".
  std::optional<std::string> headerURLWithViewSize(BXCSize size, double scale) const;
  // headerURLWithViewSize: never an address.
  std::optional<std::string> headerURLWithViewSize(BXCSize size) const;

  // Same uid and user name.
  bool isEqualToUser(const BXCUser& user) const { return user_->Equals(*user.user_); }
  bool isBot() const { return user_->IsBot(); }
  // The signed-in user's XMPP address, whichever user is asked; nullopt
  // before a session exists.
  std::optional<std::string> JIDUsername() const;
  std::string jid() const { return name(); }

  const brixo::User& coreUser() const { return *user_; }

 private:
  explicit BXCUser(std::unique_ptr<brixo::User> user);

  std::unique_ptr<brixo::User> user_;
};

#endif  // BRIXO_COCOA_BXC_USER_H_
