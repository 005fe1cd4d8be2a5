/*
 * Fills a file comment from JSON; text is parsed first and then takes the same path as an already
 * parsed value.
 */
#include "core/entity/comment.h"

#include "core/utils/json_keys.h"

namespace brixo {

Comment::Comment(const std::string& creator, int64_t created_at, const std::string& content)
    : creator_(creator), created_at_(created_at), content_(content) {}

bool Comment::InitWithJsonOrDie(const std::string& json) {
  Json object;
  if (!ParseModelJson(json, "Comment InitWithJson died with error ", &object)) return false;
  return InitWithJsonValue(object);
}

bool Comment::InitWithJsonValue(const Json& object) {
  // The creator is a nested object, of which only the uid is kept.
  creator_ = json::Text(json::Object(object, kJsonKeyCreator), kJsonKeyUid);
  created_at_ = json::Seconds(object, kJsonKeyCreatedAt);
  content_ = json::Text(object, kJsonKeyContent);
  return true;
}

std::string Comment::ToJson() const { return "NOT SUPPORTED YET"; }

}  // namespace brixo
