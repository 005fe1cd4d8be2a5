/*
 * Reads a starred item's JSON into an id, a kind and the item's own JSON text, which is parsed
 * into a message or a file only when ToMessage or ToEntity asks for it. Both conversions check the
 * kind before they parse, so for one star at most one of them gives an object.
 */
#include "core/chat/star.h"

#include "core/chat/message.h"
#include "core/utils/json_keys.h"
#include "core/utils/json_writer.h"

namespace brixo {
namespace {

const char kJsonKeyReference[] = "reference";

}  // namespace

Star::Star(const std::string& id, Type type, const std::string& reference)
    : id_(id), type_(type), reference_(reference) {}

bool Star::InitWithJsonOrDie(const std::string& json) {
  Json object;
  if (!ParseModelJson(json, "Star InitWithJson died with error ", &object)) return false;
  return InitWithJsonValue(object);
}

bool Star::InitWithJsonValue(const Json& object) {
  id_ = json::Text(object, kJsonKeyId);
  // With a number other than 1 or 2 the star still reads, but ToMessage and ToEntity both return
  // null.
  type_ = static_cast<Type>(json::Int32(object, kJsonKeyType));
  const Json* reference = json::Member(object, kJsonKeyReference);
  reference_ = json::Write(reference != nullptr ? *reference : Json());
  return true;
}

std::string Star::ToJson() const { return "NOT SUPPORT YET"; }

std::unique_ptr<Message> Star::ToMessage() const {
  if (type_ != kMessage) return nullptr;
  auto message = std::make_unique<Message>();
  if (!message->InitWithJsonOrDie(reference_)) return nullptr;
  return message;
}

std::unique_ptr<Entity> Star::ToEntity() const {
  if (type_ != kEntity) return nullptr;
  auto entity = std::make_unique<Entity>();
  if (!entity->InitWithJsonOrDie(reference_)) return nullptr;
  return entity;
}

}  // namespace brixo
