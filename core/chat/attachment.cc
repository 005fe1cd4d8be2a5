/*
 * Fills an Attachment from JSON text: the list of fields first, then the single texts. Links and
 * icons are read only when the title or author name they belong to is present.
 */
#include "core/chat/attachment.h"

#include "core/utils/log.h"

namespace brixo {
namespace {

const char kAttachmentFields[] = "fields";
const char kAttachmentFallback[] = "fallback";
const char kAttachmentText[] = "text";
const char kAttachmentImageUrl[] = "image_url";
const char kAttachmentTitle[] = "title";
const char kAttachmentTitleLink[] = "title_link";
const char kAttachmentAuthorName[] = "author_name";
const char kAttachmentAuthorIcon[] = "author_icon";
const char kAttachmentAuthorLink[] = "author_link";
const char kAttachmentPretext[] = "pretext";
const char kAttachmentColor[] = "color";
// The same word as the attachment's own title key, but looked up inside an element of "fields".
const char kFieldTitle[] = "title";
const char kFieldValue[] = "value";
const char kFieldIsShort[] = "short";

}  // namespace

bool Attachment::InitWithJsonOrDie(const std::string& json) {
  Json object;
  // Returns before any member is assigned, so a failed parse leaves the attachment as it was.
  if (!ParseModelJson(json, "Attachment InitWithJson died with error: ", &object)) return false;
  for (const Json& field : json::Array(object, kAttachmentFields)) {
    // Appends in JSON order without clearing, so fields_ mirrors the text only if it was empty
    // before the call.
    fields_.push_back(Field{json::Text(field, kFieldTitle), json::Text(field, kFieldValue),
                            json::Flag(field, kFieldIsShort)});
  }
  text_ = json::Text(object, kAttachmentText);
  title_ = json::Text(object, kAttachmentTitle);
  // A link without a title is ignored, and title_link_ keeps its value.
  if (!title_.empty()) title_link_ = json::Text(object, kAttachmentTitleLink);
  author_name_ = json::Text(object, kAttachmentAuthorName);
  if (!author_name_.empty()) {
    author_icon_ = json::Text(object, kAttachmentAuthorIcon);
    author_link_ = json::Text(object, kAttachmentAuthorLink);
  }
  pretext_ = json::Text(object, kAttachmentPretext);
  color_ = json::Text(object, kAttachmentColor);
  fallback_ = json::Text(object, kAttachmentFallback);
  image_url_ = json::Text(object, kAttachmentImageUrl);
  return true;
}

std::string Attachment::ToJson() const {
  log_error("Attachment ToJson is not supported yet");
  return "NOT SUPPORTED YET";
}

}  // namespace brixo
