/*
 * Holds one member of the team, a person or a bot, as a plain value object. Getters and setters
 * touch their one field and nothing else: they take no lock, check no value and write to no
 * storage, so a changed user reaches the cache when the caller passes it to a writer. Whole
 * objects also go in and out as JSON through the coding interface, and Clone returns a User that
 * the caller owns.
 */
#ifndef BRIXO_CORE_USER_USER_H_
#define BRIXO_CORE_USER_USER_H_

#include <cstdint>
#include <memory>
#include <string>

#include "core/utils/coding_interface.h"

namespace brixo {

class User : public CodingInterface {
 public:
  // These numbers are stored as they stand in the role column of the contacts table, and bots are
  // filtered there by comparing with 5. Renumbering a role would misread rows already saved.
  enum Role : int32_t { kRoleMember = 1, kRoleAdmin = 4, kRoleBot = 5 };
  // Presence.
  enum class Status : int32_t {
    kStatusOffline = 0,
    kStatusOnline = 1,
    kStatusBusy = 2,
    kStatusAway = 3,
  };
  // Status is a scoped enum, so these let callers write User::kStatusBusy without naming the enum.
  // The type stays scoped and does not turn into an integer by itself, unlike Role and State.
  static constexpr Status kStatusOffline = Status::kStatusOffline;
  static constexpr Status kStatusOnline = Status::kStatusOnline;
  static constexpr Status kStatusBusy = Status::kStatusBusy;
  static constexpr Status kStatusAway = Status::kStatusAway;
  // Membership in the team.
  enum State : int32_t { kStateActive = 1 };

  // Gives an active, offline, undeleted member with empty texts, from the initializers below.
  User() = default;
  User(const std::string& uid, const std::string& username, const std::string& display_name,
       const char* email, const char* avatar, State state, bool deleted);
  User(const std::string& uid, const std::string& username, const std::string& display_name,
       const char* email, const char* avatar, Role role, State state, bool deleted,
       const std::string& mobile, const std::string& job_title, const std::string& department,
       Status status);

  bool InitWithJsonOrDie(const std::string& json) override;
  // The same reading from a value already parsed.
  bool InitWithJsonValue(const Json& object);
  std::string ToJson() const override;

  std::unique_ptr<User> Clone() const;
  bool Equals(const User& other) const;
  // Goes by role alone; the support robot is told by its uid, through IsTolVi.
  bool IsBot() const { return role_ == kRoleBot; }

  // The support robot, built on first use and kept for the process.
  static User* TolVi();
  static bool IsTolVi(const std::string& uid);

  const std::string& uid() const { return uid_; }
  const std::string& username() const { return username_; }
  const std::string& display_name() const { return display_name_; }
  const std::string& avatar() const { return avatar_; }
  const std::string& email() const { return email_; }
  const std::string& mobile() const { return mobile_; }
  const std::string& job_title() const { return job_title_; }
  const std::string& department() const { return department_; }
  const std::string& description() const { return description_; }
  Role role() const { return role_; }
  Status status() const { return status_; }
  State state() const { return state_; }
  bool deleted() const { return deleted_; }

  void set_uid(const std::string& uid) { uid_ = uid; }
  void set_username(const std::string& username) { username_ = username; }
  void set_display_name(const std::string& display_name) { display_name_ = display_name; }
  void set_avatar(const std::string& avatar) { avatar_ = avatar; }
  void set_email(const std::string& email) { email_ = email; }
  void set_mobile(const std::string& mobile) { mobile_ = mobile; }
  void set_job_title(const std::string& job_title) { job_title_ = job_title; }
  void set_department(const std::string& department) { department_ = department; }
  void set_description(const std::string& description) { description_ = description; }
  void set_role(Role role) { role_ = role; }
  void set_status(Status status) { status_ = status; }
  void set_state(State state) { state_ = state; }
  void set_deleted(bool deleted) { deleted_ = deleted; }

 private:
  std::string uid_;
  std::string username_;
  std::string display_name_;
  std::string avatar_;
  std::string email_;
  std::string mobile_;
  std::string job_title_;
  std::string department_;
  // Has no column in the contacts table, so it is not stored with the rest.
  std::string description_;
  Role role_ = kRoleMember;
  Status status_ = kStatusOffline;
  State state_ = kStateActive;
  bool deleted_ = false;
};

}  // namespace brixo

#endif  // BRIXO_CORE_USER_USER_H_
