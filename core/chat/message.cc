#include "core/chat/message.h"

#include "core/chat/attachment.h"
#include "core/entity/entity.h"
#include "core/utils/coding_interface.h"
#include "core/utils/json_writer.h"

namespace brixo {
namespace {

const char kJsonKeyId[] = "_id";
const char kJsonKeyFrom[] = "from";
const char kJsonKeyTo[] = "to";
const char kJsonKeyUid[] = "uid";
const char kJsonKeyToId[] = "id";
const char kJsonKeyType[] = "type";
const char kJsonKeyClient[] = "client";
const char kJsonKeyBody[] = "body";
const char kJsonKeyContent[] = "content";
const char kJsonKeyMarkdown[] = "markdown";
const char kJsonKeyInlineAttachment[] = "inline_attachment";
const char kJsonKeyAttachment[] = "attachment";
const char kJsonKeyCreatedAt[] = "created_at";
const char kJsonKeyIsStar[] = "is_star";

constexpr int32_t kContentMail = 12;
constexpr int32_t kContentAttachmentCard = 32;
constexpr int32_t kContentVoice = 33;
constexpr int32_t kFromEntity = 3;

const char kPreviewMail[] = "新邮件通知";
const char kPreviewVoice[] = "语音消息";

// The member as json11 would dump it; an absent one is "null".
std::string DumpMember(const Json& object, const char* key) {
  const Json* member = json::Member(object, key);
  return member ? json::Write(*member) : json::Write(Json());
}

}  // namespace

std::unique_ptr<Message> Message::Clone() const { return std::make_unique<Message>(*this); }

bool Message::InitWithJsonOrDie(const std::string& json) {
  Json object;
  if (!ParseModelJson(json, "Message died with error: ", &object)) return false;
  const Json& from = json::Object(object, kJsonKeyFrom);
  const Json& to = json::Object(object, kJsonKeyTo);
  const Json& body = json::Object(object, kJsonKeyBody);
  state = kStateNormal;
  messageID = json::Text(object, kJsonKeyId);
  fromID = json::Text(from, kJsonKeyUid);
  toID = json::Text(to, kJsonKeyToId);
  fromType = json::Int32(from, kJsonKeyType);
  toType = json::Int32(to, kJsonKeyType);
  clientType = json::Int32(object, kJsonKeyClient);
  contentType = json::Int32(object, kJsonKeyType);
  text = json::Text(body, kJsonKeyContent);
  enableMarkdown = json::Flag(body, kJsonKeyMarkdown);
  attachmentJSON = DumpMember(body, kJsonKeyInlineAttachment);
  entityJSON = DumpMember(body, kJsonKeyAttachment);
  createdAt = json::Int64(object, kJsonKeyCreatedAt);
  star = json::Flag(object, kJsonKeyIsStar);
  visible = true;
  clientMessageID = "0";
  uid = fromID;
  channelID = toID;
  if (toType == kIM) IMID = toID;
  GenPreview();
  return true;
}

void Message::GenPreview() {
  if (contentType == kContentMail) {
    preview = kPreviewMail;
    return;
  }
  if (contentType == kContentAttachmentCard) {
    Attachment attachment;
    if (attachment.InitWithJsonOrDie(attachmentJSON)) preview = attachment.fallback();
    return;
  }
  if (fromType == kFromEntity) {
    Entity entity;
    if (entity.InitWithJsonOrDie(entityJSON)) preview = entity.public_url();
    return;
  }
  if (contentType == kContentVoice) {
    preview = kPreviewVoice;
    return;
  }
}

}  // namespace brixo
