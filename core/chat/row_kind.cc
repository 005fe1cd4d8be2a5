#include "core/chat/row_kind.h"

#include <algorithm>
#include <cctype>

#include "core/chat/message.h"
#include "core/entity/entity.h"

namespace brixo {
namespace {

bool IsRowSender(FromType from) {
  return from == FromType::kUser || from == FromType::kService || from == FromType::kEntity;
}

// The recording the voice bubble plays is an AMR file named by its id: a
// file the server calls a picture or a document, or of another extension,
// is not one, and an id with a path in it names another message's file.
bool IsPlayableVoice(const Message& message) {
  Entity entity;
  if (!entity.InitWithJsonOrDie(message.entityJSON) || !IsPlainFileId(entity.id())) return false;
  std::string ext = entity.ext();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return entity.type() == Entity::kAny && (ext.empty() || ext == "amr");
}

// A row that shows a file needs one to show: an empty box would offer a
// download of nothing.
bool NamesAFile(const Message& message) {
  Entity entity;
  return entity.InitWithJsonOrDie(message.entityJSON) && !entity.id().empty();
}

RowKind FileRow(const Message& message, RowKind kind) {
  return NamesAFile(message) ? kind : RowKind::kUnsupported;
}

RowKind KindOfContent(const Message& message) {
  switch (message.contentType) {
    case ContentType::kText:
      return RowKind::kText;
    case ContentType::kActivity:
      return RowKind::kActivity;
    case ContentType::kLinkPreview:
      return RowKind::kLinkPreview;
    case ContentType::kImage:
      return FileRow(message, RowKind::kImage);
    case ContentType::kFile:
      return FileRow(message, RowKind::kFile);
    case ContentType::kDocument:
    case ContentType::kSnippet:
    case ContentType::kDocumentLike:
      return FileRow(message, RowKind::kDocument);
    case ContentType::kMail:
      return RowKind::kMail;
    case ContentType::kComment:
      return RowKind::kComment;
    case ContentType::kAttachmentCard:
      return RowKind::kCard;
    case ContentType::kVoice:
      return IsPlayableVoice(message) ? RowKind::kVoice : RowKind::kUnsupported;
    default:
      return RowKind::kUnsupported;
  }
}

}  // namespace

bool IsPlainFileId(const std::string& id) {
  return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

RowKind RowKindOf(const Message& message) {
  if (message.IsFeedMessage() || message.IsErrorMessage()) return RowKind::kNone;
  if (!IsRowSender(message.fromType)) return RowKind::kNone;
  return KindOfContent(message);
}

}  // namespace brixo
