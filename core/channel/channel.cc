#include "core/channel/channel.h"

#include "core/chat/message_kinds.h"
#include "core/utils/json_keys.h"
#include "core/utils/json_writer.h"

namespace brixo {
namespace {

const char kJsonKeyChannelName[] = "name";
const char kJsonKeyChannelDescription[] = "desc";
const char kJsonKeyChannelCreatedAt[] = "created_at";
const char kJsonKeyJoinned[] = "joined";
const char kJsonKeyIsPrivate[] = "visibility";
const char kJsonKeyDisabled[] = "disabled";

const char* const kGeneralChannelNames[] = {"团队公告", "企业公告"};

const char* FlagText(bool flag) { return flag ? "1" : "0"; }

Channel::Type TypeFromVisibility(const Json& object) {
  return json::Double(object, kJsonKeyIsPrivate) == 2.0 ? Channel::kPrivateGroup
                                                        : Channel::kPublicChannel;
}

std::vector<Member> MembersFrom(const Json& object) {
  std::vector<Member> members;
  for (const Json& member : json::Array(object, kJsonKeyMembers)) {
    members.push_back(
        Member{json::Text(member, kJsonKeyUid), true, json::Text(member, kJsonKeyDisplayName)});
  }
  return members;
}

}  // namespace

Channel::Channel(const std::string& id, const std::string& name, int64_t created_at,
                 const std::string& creator, Type type, bool joined, bool disabled, bool starred)
    : id_(id),
      name_(name),
      created_at_(created_at),
      creator_(creator),
      type_(type),
      joined_(joined),
      disabled_(disabled),
      starred_(starred) {}

bool Channel::InitWithJsonOrDie(const std::string& json) {
  Json object;
  if (!ParseModelJson(json, "Channel InitWithJson died with error ", &object)) return false;
  return InitWithJsonValue(object);
}

bool Channel::InitWithJsonValue(const Json& object) {
  id_ = json::Text(object, kJsonKeyId);
  name_ = json::Text(object, kJsonKeyChannelName);
  created_at_ = json::Seconds(object, kJsonKeyChannelCreatedAt);
  creator_ = json::Text(json::Object(object, kJsonKeyCreator), kJsonKeyUid);
  joined_ = json::Flag(object, kJsonKeyJoinned);
  disabled_ = json::Flag(object, kJsonKeyDisabled);
  starred_ = json::Flag(object, kJsonKeyStarred);
  type_ = TypeFromVisibility(object);
  members_ = MembersFrom(object);
  topic_.value = json::Text(object, kJsonKeyChannelDescription);
  return true;
}

std::string Channel::ToJson() const {
  return json::Write(Json{{kJsonKeyId, id_},
                          {kJsonKeyChannelName, name_},
                          {kJsonKeyChannelCreatedAt, std::to_string(created_at_)},
                          {kJsonKeyJoinned, FlagText(joined_)},
                          {kJsonKeyDisabled, FlagText(disabled_)},
                          {kJsonKeyStarred, FlagText(starred_)},
                          {kJsonKeyIsPrivate, std::to_string(WireNumber(type_))},
                          {kJsonKeyCreator, Json{{kJsonKeyUid, creator_}}},
                          {kJsonKeyChannelDescription, topic_.value}});
}

std::unique_ptr<Channel> Channel::Clone() const { return std::make_unique<Channel>(*this); }

bool Channel::Equals(const Channel& other) const {
  return id_ == other.id_ && name_ == other.name_;
}

bool Channel::IsGeneral() const {
  for (const char* general : kGeneralChannelNames) {
    if (name_ == general) return true;
  }
  return false;
}

}  // namespace brixo
