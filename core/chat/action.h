/*
 * Holds one announced change as plain values that callers read through const accessors. An action
 * starts out empty, InitWithJson fills it from text, and the same object may be filled again.
 * There is one flat set of members for every type, so a reader looks at type() first and must
 * expect members the message did not carry to be empty.
 */
#ifndef BRIXO_CORE_CHAT_ACTION_H_
#define BRIXO_CORE_CHAT_ACTION_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/service/service.h"

namespace brixo {

// The change a feed message announces, in typed form.
class Action {
 public:
  Action() = default;
  // Deleting the copy operations also keeps the compiler from declaring moves, so an action stays
  // where it was created and is passed by reference or pointer.
  Action(const Action&) = delete;
  Action& operator=(const Action&) = delete;
  virtual ~Action() = default;

  // Always fills the action: a text that is not JSON reads as empty, except
  // that the held service stays when the text names no service.
  void InitWithJson(const std::string& json);

  int32_t type() const { return type_; }
  const std::string& channel_id() const { return channel_id_; }
  const std::string& service_id() const { return service_id_; }
  // Null until a message has named a service. The action keeps ownership, and the next
  // InitWithJson that carries a service destroys the object this pointer refers to.
  const Service* service() const { return service_.get(); }
  const std::string& entity_id() const { return entity_id_; }
  const std::string& addition_id() const { return addition_id_; }
  const std::string& uid() const { return uid_; }
  const std::string& avatar_url() const { return avatar_url_; }
  const std::string& display_name() const { return display_name_; }
  const std::string& location() const { return location_; }
  const std::string& occupation() const { return occupation_; }
  const std::string& phone_number() const { return phone_number_; }
  const std::string& username() const { return username_; }
  const std::string& key() const { return key_; }
  const std::string& value() const { return value_; }
  const std::string& team_name() const { return team_name_; }
  const std::string& team_domain() const { return team_domain_; }
  // Comes from one of two JSON keys, the call id or, when that is empty, the group id.
  const std::string& session_id() const { return session_id_; }
  // The same uids as joined_uid(), split at the commas; InitWithJson sets both together, so they
  // agree.
  const std::vector<std::string>& member_uids() const { return member_uids_; }
  const std::vector<std::string>& member_phone_numbers() const { return member_phone_numbers_; }
  const std::string& joined_uid() const { return joined_uid_; }
  const std::string& joined_phone_number() const { return joined_phone_number_; }

 private:
  void ReadService(const Json& object);

  int32_t type_ = 0;
  std::string channel_id_;
  std::string service_id_;
  std::unique_ptr<Service> service_;
  std::string entity_id_;
  std::string addition_id_;
  std::string uid_;
  std::string avatar_url_;
  std::string display_name_;
  std::string location_;
  std::string occupation_;
  std::string phone_number_;
  std::string username_;
  std::string key_;
  std::string value_;
  std::string team_name_;
  std::string team_domain_;
  std::string session_id_;
  std::vector<std::string> member_uids_;
  std::vector<std::string> member_phone_numbers_;
  std::string joined_uid_;
  std::string joined_phone_number_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_CHAT_ACTION_H_
