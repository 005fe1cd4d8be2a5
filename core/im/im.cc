/*
 * Reads a direct-message conversation from JSON and writes it back. Both readers end in
 * InitWithJsonValue, which sets every field. The other user's uid sits in a nested "to" object,
 * while the from user comes from the current director, so the same JSON read under another session
 * gives another from user.
 */
#include "core/im/im.h"

#include "core/director/director.h"
#include "core/user/user.h"
#include "core/utils/json_keys.h"
#include "core/utils/json_writer.h"

namespace brixo {
namespace {

const char kJsonKeyIMId[] = "_id";
const char kJsonKeyToUser[] = "to";

}  // namespace

IM::IM(const std::string& id, const std::string& from_uid, const std::string& to_uid,
       const std::string& creator, int64_t created_at, bool starred)
    : id_(id),
      from_uid_(from_uid),
      to_uid_(to_uid),
      creator_(creator),
      created_at_(created_at),
      starred_(starred) {}

bool IM::InitWithJsonOrDie(const std::string& json) {
  Json object;
  // Text that does not parse leaves the fields as they were.
  if (!ParseModelJson(json, "IM InitWithJson died with error ", &object)) return false;
  return InitWithJsonValue(object);
}

bool IM::InitWithJsonValue(const Json& object) {
  id_ = json::Text(object, kJsonKeyIMId);
  created_at_ = json::Seconds(object, kJsonKeyCreatedAt);
  creator_ = json::Text(object, kJsonKeyCreator);
  to_uid_ = json::Text(json::Object(object, kJsonKeyToUser), kJsonKeyUid);
  starred_ = json::Flag(object, kJsonKeyStarred);
  // Always the signed-in user; empty while no session is current.
  const Director* director = Director::DefaultDirector();
  from_uid_ = director && director->me() ? director->me()->uid() : std::string();
  return true;
}

// Time and flag are written as strings: created at 100 and starred become "100" and "1".
std::string IM::ToJson() const {
  return json::Write(Json{{kJsonKeyIMId, id_},
                          {kJsonKeyCreator, creator_},
                          {kJsonKeyCreatedAt, std::to_string(created_at_)},
                          {kJsonKeyStarred, starred_ ? "1" : "0"},
                          {kJsonKeyToUser, Json{{kJsonKeyUid, to_uid_}}}});
}

}  // namespace brixo
