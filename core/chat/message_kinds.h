#ifndef BRIXO_CORE_CHAT_MESSAGE_KINDS_H_
#define BRIXO_CORE_CHAT_MESSAGE_KINDS_H_

#include <cstdint>
#include <type_traits>

namespace brixo {

// The kinds and states of a message, each with the wire's numbers. Scoped,
// so a bare number does not pass for one; over the wire's 32-bit integer, so
// a number the server adds later passes through as it came. Numbers become
// kinds only where a stanza, a JSON reply or a cache row is read or written
// (WireNumber, FromWire).

// What a message holds (`contentType`).
enum class ContentType : int32_t {
  kFeedAction = 0,
  kText = 1,
  kActivity = 3,
  kLinkPreview = 4,
  kImage = 5,
  kFile = 6,
  kDocument = 7,
  kSnippet = 8,
  kMail = 12,
  // Carries an entity, but no row draws it: it shows as not supported.
  kUnshownEntity = 14,
  kComment = 22,
  // Shown like a document.
  kDocumentLike = 31,
  kAttachmentCard = 32,
  kVoice = 33,
};

// Delivery state as the chat manager keeps it.
enum class MessageState : int32_t { kNormal = 0, kFailed = 1, kSending = 2 };

// The send status a chat row shows; its own numbers, not MessageState's.
enum class ChatRowStatus : int32_t { kSending = 0, kFailed = 3 };

// Who sent a message (`fromType`).
enum class FromType : int32_t { kUser = 1, kService = 2, kEntity = 3 };

// What a chat row shows of a message. Decided from the whole message in one
// place (RowKindOf); every reader of a row asks it, never the content type.
enum class RowKind : int32_t {
  // No row: a sender no row draws, a feed or an error message.
  kNone,
  // Not a message: the header above a day's first row.
  kDayHeader,
  kText,
  // A grey notice of something done in the conversation.
  kActivity,
  kLinkPreview,
  kImage,
  kFile,
  // A document, snippet or what is shown like one: a caption with its name.
  kDocument,
  kMail,
  kComment,
  kCard,
  kVoice,
  // Shown as the text that the message cannot be shown: a content type no
  // row draws, or a file row without its file.
  kUnsupported,
};

// The kind of a conversation (`toType`; the web API's "ref_type").
enum class ChannelType : int32_t {
  // No conversation (a list row such as a section title).
  kNone = 0,
  // A public channel or a private group.
  kChannel = 1,
  // A direct message.
  kIM = 2,
};

// A scoped kind. Only these go through FromWire: a time, id, size or count
// would lose its high bits there.
template <typename Kind>
concept WireKind = std::is_enum_v<Kind> && !std::is_convertible_v<Kind, int64_t>;

template <WireKind Kind>
constexpr int32_t WireNumber(Kind kind) {
  return static_cast<int32_t>(kind);
}

// Any number, known or not, keeps its low 32 bits.
template <WireKind Kind>
constexpr Kind FromWire(int64_t number) {
  return static_cast<Kind>(static_cast<int32_t>(number));
}

}  // namespace brixo

#endif  // BRIXO_CORE_CHAT_MESSAGE_KINDS_H_
