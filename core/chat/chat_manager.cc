#include "core/chat/chat_manager.h"

#include "core/director/director.h"
#include "core/utils/check.h"

namespace brixo {
namespace {

const char kMessageTimeStampKey[] = "message_last_time_stamp";

const char kLocalMessageQueueTbName[] = "LocalMessageQueue";
const char kDraftsTbName[] = "Drafts";

const char kMessageId[] = "messageId";
const char kMessageFromUid[] = "fromId";
const char kMessageToUid[] = "toId";
const char kMessageSessionId[] = "sessionId";
const char kMessageContent[] = "content";
const char kMessageAttachment[] = "attachment";
const char kMessageChannelType[] = "channelType";
const char kMessageTimestamp[] = "timestamp";
const char kMessageType[] = "type";
const char kMessageSenderType[] = "senderType";
const char kMessageVisible[] = "visible";
const char kMessageMarkdown[] = "markdown";
const char kMessageRead[] = "read";
const char kMessageUid[] = "uid";
const char kMessageEntityJson[] = "entityJson";
const char kMessageStar[] = "isStarred";
const char kMessagePreview[] = "preview";
const char kMessageState[] = "state";
const char kMessageChannelId[] = "channelId";

const sql::Field definition_recent_messages[] = {
    sql::Field(kMessageChannelId, sql::kTypeText, sql::kFlagPrimaryKey),
    sql::Field(kMessageContent, sql::kTypeText),
    sql::Field(kMessageTimestamp, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(sql::kUseEnd),
};

}  // namespace

const sql::Field definition_messages[] = {
    sql::Field(kMessageId, sql::kTypeText, sql::kFlagPrimaryKey),
    sql::Field(kMessageFromUid, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(kMessageToUid, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(kMessageSessionId, sql::kTypeText),
    sql::Field(kMessageContent, sql::kTypeText),
    sql::Field(kMessageAttachment, sql::kTypeText),
    sql::Field(kMessageChannelType, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(kMessageTimestamp, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(kMessageType, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(kMessageSenderType, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(kMessageVisible, sql::kTypeBool, sql::kFlagNotNull),
    sql::Field(kMessageMarkdown, sql::kTypeBool, sql::kFlagNotNull),
    sql::Field(kMessageRead, sql::kTypeBool, sql::kFlagNotNull),
    sql::Field(kMessageUid, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(kMessageEntityJson, sql::kTypeText),
    sql::Field(kMessageStar, sql::kTypeBool, sql::kFlagNotNull),
    sql::Field(kMessagePreview, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(kMessageState, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(sql::kUseEnd),
};

ChatManager::ChatManager(Director* director) : ObjectManager(director) {}

ChatManager::~ChatManager() = default;

ChatManager* ChatManager::DefaultManager() {
  Director* director = Director::DefaultDirector();
  return director ? director->chat_manager() : nullptr;
}

bool ChatManager::InitOrDie() {
  sqlite3* handle = MainDatabaseHandler();
  if (!handle) return false;
  drafts_table_ = std::make_unique<sql::Table>(handle, kDraftsTbName, definition_recent_messages);
  local_queue_table_ =
      std::make_unique<sql::Table>(handle, kLocalMessageQueueTbName, definition_messages);
  bool success = CreateTableIfMissing(drafts_table_.get(), "cid_index", kMessageChannelId);
  if (!BRIXO_CHECK(success)) return false;
  success = CreateTableIfMissing(local_queue_table_.get(), "msg_id", kMessageId);
  return BRIXO_CHECK(success);
}

bool ChatManager::UpdateTimestamp(long timestamp) const {
  return UpdateTimestampForKey(timestamp, kMessageTimeStampKey);
}

long ChatManager::LastTimestamp() const { return LastTimestampForKey(kMessageTimeStampKey); }

}  // namespace brixo
