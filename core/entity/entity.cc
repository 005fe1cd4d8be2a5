/*
 * Turns the server's JSON for a shared item into an Entity. Text is parsed first, then follows the
 * same path as a parsed value: the outer object's fields, the nested addition object, and last the
 * comments. Several fields may sit in either object or under a second key, and the helpers at the
 * top settle which source wins.
 */
#include "core/entity/entity.h"

#include <cmath>
#include <utility>

#include "core/chat/message_kinds.h"
#include "core/utils/json_keys.h"
#include "core/utils/json_writer.h"

namespace brixo {
namespace {

// These must match the server's spelling, which at times differs from the constant's name, as with
// "link" for the public URL.
const char kJsonKeyTitle[] = "title";
const char kJsonKeyPublicUrl[] = "link";
const char kJsonKeyVersion[] = "current_version";
const char kJsonKeyPath[] = "path";
const char kJsonKeySize[] = "size";
const char kJsonKeyExt[] = "ext";
const char kJsonKeySummary[] = "summary";
const char kJsonKeySnippetType[] = "format";
const char kJsonKeyComments[] = "comments";
const char kJsonKeyThumb[] = "thumbnail";
const char kJsonKeyThumbWidth[] = "thumb_width";
const char kJsonKeyThumbHeight[] = "thumb_height";
const char kJsonKeyBodyHtml[] = "body_html";
const char kJsonKeyBodyPlain[] = "body_plain";
const char kJsonKeyRecipient[] = "recipient";
const char kJsonKeySender[] = "sender";
const char kJsonKeyStrippedText[] = "stripped_text";
const char kJsonKeySubject[] = "subject";

const char kDefaultSnippetType[] = "Snippet file";

// Searched from the front by number, so the order is free and gaps are allowed. Two numbers may
// share a name, as 7 and 8 do.
const std::pair<int32_t, const char*> kSnippetTypes[] = {
    {3, "C, C++, C#"},  {4, "Clojure"},   {6, "CoffeeScript"}, {7, "Common Lisp"},
    {8, "Common Lisp"}, {10, "Cython"},   {18, "Erlang"},      {20, "F#"},
    {23, "Go"},         {26, "Haskell"},  {31, "Java"},        {33, "JavaScript"},
    {37, "LESS"},       {40, "Markdown"}, {49, "Perl"},        {54, "Python"},
    {59, "Ruby"},       {62, "Scala"},    {65, "Shell"},       {72, "SQL"},
    {82, "VB.NET"},     {86, "XML/HTML"}};

// An empty text counts as missing, so a key that is present but holds "" still gives way to the
// fallback.
std::string TextOr(const Json& object, const char* key, const Json& fallback_object,
                   const char* fallback_key) {
  std::string text = json::Text(object, key);
  return text.empty() ? json::Text(fallback_object, fallback_key) : text;
}

// A text in the outer object wins over a number in the addition: "Go" outside and 54 inside give
// "Go", while 54 alone gives "Python". A number in the outer object is not considered.
std::string SnippetTypeOf(const Json& object, const Json& addition) {
  const Json* named = json::Member(object, kJsonKeySnippetType);
  if (named != nullptr && named->is_string()) return json::AsText(*named);
  const Json* number = json::Member(addition, kJsonKeySnippetType);
  if (number != nullptr && number->is_number()) {
    return Entity::SnippetTypeFromWebEnum(json::AsInt32(*number));
  }
  return kDefaultSnippetType;
}

// A started second counts as a whole one.
int32_t WholeSecondsUp(double seconds) { return json::AsInt32(Json(std::ceil(seconds))); }

}  // namespace

bool Entity::InitWithJsonOrDie(const std::string& json) {
  Json object;
  if (!ParseModelJson(json, "Entity InitWithJson died with error ", &object)) return false;
  return InitWithJsonValue(object);
}

bool Entity::InitWithJsonValue(const Json& object) {
  id_ = json::Text(object, kJsonKeyId);
  name_ = json::Text(object, kJsonKeyName);
  // Accepts two shapes under one key: the uid inside a creator object is tried first, then the
  // key's own value as text.
  creator_ = TextOr(json::Object(object, kJsonKeyCreator), kJsonKeyUid, object, kJsonKeyCreator);
  created_at_ = json::Seconds(object, kJsonKeyCreatedAt);
  type_ = FromWire<Type>(json::Int32(object, kJsonKeyType));
  ReadAddition(object);
  AppendComments(object);
  return true;
}

void Entity::ReadAddition(const Json& object) {
  const Json& addition = json::Object(object, kJsonKeyAddition);
  title_ = json::Text(addition, kJsonKeyTitle);
  public_url_ = json::Text(addition, kJsonKeyPublicUrl);
  version_ = json::Text(addition, kJsonKeyVersion);
  size_ = json::Int64(addition, kJsonKeySize);
  ext_ = TextOr(addition, kJsonKeyExt, object, kJsonKeyExt);
  path_ = json::Text(addition, kJsonKeyPath);
  summary_ = json::Text(addition, kJsonKeySummary);
  content_ = json::Text(addition, kJsonKeyContent);
  snippet_type_ = SnippetTypeOf(object, addition);
  thumbnail_ = TextOr(addition, kJsonKeyThumb, object, kJsonKeyThumb);
  ReadThumbSize(object, addition);
  body_html_ = json::Text(addition, kJsonKeyBodyHtml);
  body_plain_ = json::Text(addition, kJsonKeyBodyPlain);
  // Both keys are looked up in the addition; the second counts only when the first gives no text.
  sender_ = TextOr(addition, kJsonKeySender, addition, kJsonKeyFrom);
  from_ = sender_;
  recipient_ = json::Text(addition, kJsonKeyRecipient);
  stripped_text_ = json::Text(addition, kJsonKeyStrippedText);
  subject_ = json::Text(addition, kJsonKeySubject);
  to_ = json::Text(addition, kJsonKeyTo);
  // A duration of 12.2 is kept as 13, while 12.0 stays 12.
  duration_ = WholeSecondsUp(json::Double(addition, kJsonKeyDuration));
}

// Both sides of the thumbnail come from the same object, chosen by the width.
void Entity::ReadThumbSize(const Json& object, const Json& addition) {
  const Json* width = json::Member(addition, kJsonKeyThumbWidth);
  // A null width counts as absent. If the addition has a width of 320 but no height, the height is
  // still read from the addition, so sides of two different thumbnails are never mixed.
  const Json& source = width != nullptr && !width->is_null() ? addition : object;
  thumb_width_ = json::Int32(source, kJsonKeyThumbWidth);
  thumb_height_ = json::Int32(source, kJsonKeyThumbHeight);
}

void Entity::AppendComments(const Json& object) {
  // The list is not cleared first and keeps the array's order; reading the same JSON twice holds
  // each comment twice.
  for (const Json& element : json::Array(object, kJsonKeyComments)) {
    auto comment = std::make_unique<Comment>();
    if (comment->InitWithJsonValue(element)) comments_.push_back(std::move(comment));
  }
}

std::string Entity::ToJson() const { return "NOT SUPPORTED YET"; }

// A number missing from the table, such as 5, gives the default name rather than an empty text.
std::string Entity::SnippetTypeFromWebEnum(int32_t number) {
  for (const auto& [web_number, name] : kSnippetTypes) {
    if (web_number == number) return name;
  }
  return kDefaultSnippetType;
}

}  // namespace brixo
