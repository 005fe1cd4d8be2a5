/*
 * Turns the JSON text of a feed message into the members of an Action. One parse yields a single
 * object, and the members are then read from it by key. The service is JSON text nested in that
 * object, so ReadService hands it on to a Service of its own.
 */
#include "core/chat/action.h"

#include "core/utils/coding_interface.h"
#include "core/utils/json_keys.h"
#include "core/utils/string_split.h"

namespace brixo {
namespace {

const char kJsonKeyChannelId[] = "channel_id";
const char kJsonKeyService[] = "service";
const char kJsonKeyEntityId[] = "id";
const char kJsonKeyAdditionId[] = "addition_id";
const char kJsonKeyLocation[] = "location";
const char kJsonKeyOccupation[] = "title";
// One key for the user's name and the team's name.
const char kJsonKeyKey[] = "key";
const char kJsonKeyValue[] = "value";
const char kJsonKeyDomain[] = "domain";
const char kJsonKeyCallId[] = "call_id";
const char kJsonKeyGroupId[] = "group_id";
const char kJsonKeyMember[] = "member";

}  // namespace

void Action::InitWithJson(const std::string& json) {
  Json object;
  // A failed parse does not end the call: the reads below still run, so texts from an earlier call
  // are overwritten rather than kept.
  ParseModelJson(json, "UserAction initWithJson died with error ", &object);
  type_ = json::Int32(object, kJsonKeyType);
  channel_id_ = json::Text(object, kJsonKeyChannelId);
  service_id_ = json::Text(object, kJsonKeyServiceId);
  ReadService(object);
  avatar_url_ = json::Text(object, kJsonKeyAvatar);
  uid_ = json::Text(object, kJsonKeyUid);
  display_name_ = json::Text(object, kJsonKeyDisplayName);
  location_ = json::Text(object, kJsonKeyLocation);
  occupation_ = json::Text(object, kJsonKeyOccupation);
  phone_number_ = json::Text(object, kJsonKeyPhone);
  username_ = json::Text(object, kJsonKeyName);
  key_ = json::Text(object, kJsonKeyKey);
  value_ = json::Text(object, kJsonKeyValue);
  team_domain_ = json::Text(object, kJsonKeyDomain);
  // Reads the same key as username_, so both hold the same text; type_ does not influence which
  // one is filled.
  team_name_ = json::Text(object, kJsonKeyName);
  entity_id_ = json::Text(object, kJsonKeyEntityId);
  addition_id_ = json::Text(object, kJsonKeyAdditionId);
  session_id_ = json::Text(object, kJsonKeyCallId);
  // The call id wins: with call_id "c1" and group_id "g1" the session is "c1", and "g1" counts
  // only when call_id is empty.
  if (session_id_.empty()) session_id_ = json::Text(object, kJsonKeyGroupId);
  joined_uid_ = json::Text(object, kJsonKeyMember);
  joined_phone_number_ = json::Text(object, kJsonKeyMobile);
  // Splits the texts stored just above, so it has to follow them; "u1,u2" gives two uids.
  member_uids_ = SplitNonEmpty(joined_uid_, ',');
  member_phone_numbers_ = SplitNonEmpty(joined_phone_number_, ',');
}

// The service comes as JSON text; a text that does not read still replaces
// the held service, with an empty one.
void Action::ReadService(const Json& object) {
  const std::string text = json::Text(object, kJsonKeyService);
  if (text.empty()) return;
  service_ = std::make_unique<Service>();
  service_->InitWithJsonOrDie(text);
}

}  // namespace brixo
