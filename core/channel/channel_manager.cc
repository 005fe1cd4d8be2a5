#include "core/channel/channel_manager.h"

#include "core/director/director.h"
#include "core/utils/check.h"

namespace brixo {
namespace {

const char kChannelTimestampKey[] = "channel_last_time_stamp";

const char kChannelsTbName[] = "Channels";

const char kChannelId[] = "channelID";
const char kChannelName[] = "name";
const char kCreatedAt[] = "createdAt";
const char kCreatorUid[] = "creatorUID";
const char kTopic[] = "topic";
const char kTopicCreatorUid[] = "topicCreatorUID";
const char kTopicLastSetAt[] = "topicLastSetAt";
const char kPurpose[] = "purpose";
const char kPurposeCreatorUid[] = "purposeCreatorUID";
const char kPurposeLastSetAt[] = "purposeLastSetAt";
const char kChannelType[] = "channelType";
const char kJoined[] = "joined";
const char kDisabled[] = "disabled";
const char kStarred[] = "starred";
const char kMemberUid[] = "uid";
const char kMemberNickname[] = "nickname";
const char kMemberIsActive[] = "isActive";

const sql::Field definition_channels[] = {
    sql::Field(kChannelId, sql::kTypeText, sql::kFlagPrimaryKey),
    sql::Field(kChannelName, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(kCreatedAt, sql::kTypeInteger),
    sql::Field(kCreatorUid, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(kTopic, sql::kTypeText),
    sql::Field(kTopicCreatorUid, sql::kTypeText),
    sql::Field(kTopicLastSetAt, sql::kTypeInteger),
    sql::Field(kPurpose, sql::kTypeText),
    sql::Field(kPurposeCreatorUid, sql::kTypeText),
    sql::Field(kPurposeLastSetAt, sql::kTypeInteger),
    sql::Field(kChannelType, sql::kTypeInteger),
    sql::Field(kJoined, sql::kTypeBool),
    sql::Field(kDisabled, sql::kTypeBool),
    sql::Field(kStarred, sql::kTypeBool),
    sql::Field(sql::kUseEnd),
};

}  // namespace

const sql::Field definition_channel_members[] = {
    sql::Field(sql::kUseKey),
    sql::Field(kMemberUid, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(kMemberNickname, sql::kTypeText),
    sql::Field(kMemberIsActive, sql::kTypeBool),
    sql::Field(sql::kUseEnd),
};

ChannelManager::ChannelManager(Director* director) : ObjectManager(director) {}

ChannelManager::~ChannelManager() = default;

ChannelManager* ChannelManager::DefaultManager() {
  Director* director = Director::DefaultDirector();
  return director ? director->channel_manager() : nullptr;
}

bool ChannelManager::InitOrDie() {
  sqlite3* handle = MainDatabaseHandler();
  if (!handle) return false;
  channels_table_ = std::make_unique<sql::Table>(handle, kChannelsTbName, definition_channels);
  const bool success = CreateTableIfMissing(channels_table_.get(), "cid_index", kChannelId);
  return BRIXO_CHECK(success);
}

bool ChannelManager::UpdateTimestamp(long timestamp) const {
  return UpdateTimestampForKey(timestamp, kChannelTimestampKey);
}

long ChannelManager::LastTimestamp() const { return LastTimestampForKey(kChannelTimestampKey); }

}  // namespace brixo
