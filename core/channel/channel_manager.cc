#include "core/channel/channel_manager.h"

#include <chrono>
#include <optional>

#include "core/chat/message_kinds.h"
#include "core/director/background_write.h"
#include "core/director/director.h"
#include "core/user/user_manager.h"
#include "core/utils/check.h"
#include "core/utils/clock.h"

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

const char kMemberTablePrefix[] = "c_mem_";

// How long a save of member tables holds the database at one stretch.
constexpr std::chrono::milliseconds kMembersSlice{8};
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

sql::Record ChannelManager::RecordByChannel(const Channel& channel) const {
  sql::Record record(channels_table_->fields());
  record.setString(kChannelId, channel.id());
  record.setString(kChannelName, channel.name());
  record.setInteger(kCreatedAt, channel.created_at());
  record.setString(kCreatorUid, channel.creator());
  record.setString(kTopic, channel.topic().value);
  record.setString(kTopicCreatorUid, channel.topic().creator);
  record.setInteger(kTopicLastSetAt, channel.topic().time);
  record.setString(kPurpose, channel.purpose().value);
  record.setString(kPurposeCreatorUid, channel.purpose().creator);
  record.setInteger(kPurposeLastSetAt, channel.purpose().time);
  record.setInteger(kChannelType, WireNumber(channel.type()));
  record.setBool(kJoined, channel.joined());
  record.setBool(kDisabled, channel.disabled());
  record.setBool(kStarred, channel.starred());
  return record;
}

std::unique_ptr<Channel> ChannelManager::ChannelFromRecord(const sql::Record& record) {
  auto channel = std::make_unique<Channel>(
      ColumnText(record, kChannelId), ColumnText(record, kChannelName),
      ColumnInteger(record, kCreatedAt), ColumnText(record, kCreatorUid),
      FromWire<Channel::Type>(ColumnInteger(record, kChannelType)), ColumnFlag(record, kJoined),
      ColumnFlag(record, kDisabled), ColumnFlag(record, kStarred));
  channel->set_purpose({ColumnText(record, kPurpose), ColumnText(record, kPurposeCreatorUid),
                        ColumnInteger(record, kPurposeLastSetAt)});
  channel->set_topic({ColumnText(record, kTopic), ColumnText(record, kTopicCreatorUid),
                      ColumnInteger(record, kTopicLastSetAt)});
  return channel;
}

bool ChannelManager::InsertChannelIntoCache(const Channel& channel, long timestamp) const {
  return WriteThenStamp("InsertChannelIntoCache", timestamp, [&] {
    NoteWrite(channel.id());
    const sql::Record record = RecordByChannel(channel);
    return channels_table_->addRecordIfNotExists(&record, kChannelId, channel.id()) &&
           SaveMembersToCache(channel);
  });
}

bool ChannelManager::UpdateChannelInCache(const Channel& channel, long timestamp) const {
  return UpdateChannelInCache(channel, timestamp, false);
}

bool ChannelManager::UpdateChannelInCache(const Channel& channel, long timestamp,
                                          bool with_members) const {
  return WriteThenStamp("UpdateChannelInCache", timestamp, [&] {
    NoteWrite(channel.id());
    const sql::Record record = RecordByChannel(channel);
    if (!channels_table_->updateRecord(&record, Equals(kChannelId, channel.id()))) return false;
    return !with_members || UpdateMembersInCache(channel);
  });
}

bool ChannelManager::DeleteThenStamp(const char* operation, const std::string& condition,
                                     long timestamp) const {
  return WriteThenStamp(operation, timestamp,
                        [&] { return channels_table_->deleteRecords(condition); });
}

bool ChannelManager::DeleteChannelInCache(const std::string& channel_id, long timestamp) const {
  return WriteThenStamp("DeleteChannelInCache", timestamp, [&] {
    NoteWrite(channel_id);
    return channels_table_->deleteRecords(Equals(kChannelId, channel_id));
  });
}

bool ChannelManager::DeleteChannelInCache(const Channel& channel, long timestamp) const {
  return DeleteChannelInCache(channel.id(), timestamp);
}

bool ChannelManager::DeleteAllChannelsFromCache(long timestamp) const {
  return DeleteThenStamp("DeleteAllChannelsFromCache", "", timestamp);
}

bool ChannelManager::SaveChannelsToCache(const Channels& channels, long timestamp) const {
  return StoreChannels("SaveChannelsToCache", channels, timestamp, std::nullopt);
}

uint64_t ChannelManager::WriteMark() const { return writes_.load(); }

bool ChannelManager::ReplaceChannelsInCache(const Channels& channels, long timestamp,
                                            uint64_t mark) const {
  return StoreChannels("ReplaceChannelsInCache", channels, timestamp, mark);
}

void ChannelManager::NoteWrite(const std::string& channel_id) const {
  last_write_[channel_id] = ++writes_;
}

std::string ChannelManager::NotWrittenAfter(uint64_t mark) const {
  std::string condition;
  for (const auto& [channel_id, write] : last_write_) {
    if (write <= mark) continue;
    if (!condition.empty()) condition += " AND ";
    condition += "NOT (" + Equals(kChannelId, channel_id) + ")";
  }
  return condition;
}

bool ChannelManager::WrittenAfter(const std::string& channel_id, uint64_t mark) const {
  const auto found = last_write_.find(channel_id);
  return found != last_write_.end() && found->second > mark;
}

bool ChannelManager::StoreChannels(const char* operation, const Channels& channels, long timestamp,
                                   std::optional<uint64_t> replace_after) const {
  const bool members = SaveMembersOfChannels(operation, channels);
  const bool rows = Guarded(operation, false, [&] {
    const auto lock = ScopedLock();
    ScopedTransaction transaction = Transaction();
    if (replace_after) channels_table_->deleteRecords(NotWrittenAfter(*replace_after));
    for (const auto& channel : channels) {
      if (replace_after && WrittenAfter(channel->id(), *replace_after)) continue;
      const sql::Record record = RecordByChannel(*channel);
      channels_table_->addOrReplaceRecord(&record);
    }
    return CommitStamped(transaction, timestamp);
  });
  return members && rows;
}

// In slices of the lock: another thread's write waits for one slice, not
// for a team's members. The missing tables are all made in the first slice:
// another connection to the file (a replaced session still storing) reads
// the whole schema again after each commit that changed it.
bool ChannelManager::SaveMembersOfChannels(const char* operation, const Channels& channels) const {
  std::optional<std::set<std::string>> tables;
  bool all_saved = true;
  size_t next = 0;
  while (next < channels.size()) {
    const size_t first = next;
    const bool saved = Guarded(operation, false, [&] {
      const auto lock = ScopedLock();
      ScopedTransaction transaction = Transaction();
      if (!tables) tables = MakeMissingMemberTables(channels);
      const auto until = std::chrono::steady_clock::now() + kMembersSlice;
      do {
        SaveMembersToCache(*channels[next++], &*tables);
      } while (next < channels.size() && std::chrono::steady_clock::now() < until);
      return transaction.Commit();
    });
    // Tables made in a slice rolled back are gone again.
    if (!saved) tables.reset();
    all_saved = all_saved && saved;
    // A transaction that cannot begin would not begin on the next turn either.
    if (next == first) return false;
  }
  return all_saved;
}

std::set<std::string> ChannelManager::MakeMissingMemberTables(const Channels& channels) const {
  // One look at the schema for the whole batch, not one per channel.
  std::set<std::string> tables = ExistingTables();
  for (const auto& channel : channels) {
    sql::Table members(MainDatabaseHandler(), MemberTableNameOfChannel(*channel),
                       definition_channel_members);
    MakeMemberTable(members, &tables);
  }
  return tables;
}

bool ChannelManager::MakeMemberTable(sql::Table& members, std::set<std::string>* existing) {
  if (existing->count(members.name()) != 0) return true;
  // Missing when the caller read the schema; another connection or thread
  // may have made it since.
  std::string definition = members.getDefinition();
  definition.insert(std::string("CREATE TABLE ").size(), "IF NOT EXISTS ");
  if (!members.query(definition)) return false;
  existing->insert(members.name());
  return true;
}

bool ChannelManager::UnsafeSaveChannelToCache(const Channel& channel) const {
  SaveMembersToCache(channel);
  const sql::Record record = RecordByChannel(channel);
  return channels_table_->addOrReplaceRecord(&record);
}

ChannelManager::Channels ChannelManager::ReadChannels(const std::string& condition) const {
  return Guarded("FetchChannelsFromCache", Channels(), [&] {
    const auto lock = ScopedLock();
    Channels channels;
    if (!channels_table_->open(condition)) return channels;
    for (int i = 0; i < channels_table_->recordCount(); ++i) {
      channels.push_back(ChannelFromRecord(*channels_table_->getRecord(i)));
    }
    return channels;
  });
}

ChannelManager::Channels ChannelManager::FetchChannelsFromCache() const { return ReadChannels(""); }

ChannelManager::Channels ChannelManager::FetchChannelsFromCache(Channel::Type type, bool joined,
                                                                bool disabled) const {
  return ReadChannels(Equals(kChannelType, WireNumber(type)) + " AND " +
                      Equals(kJoined, joined ? 1 : 0) + " AND " +
                      Equals(kDisabled, disabled ? 1 : 0));
}

std::unique_ptr<Channel> ChannelManager::FetchChannelFromCacheByChannelId(
    const std::string& channel_id) const {
  return Guarded("FetchChannelFromCacheByChannelId", std::unique_ptr<Channel>(), [&] {
    const auto lock = ScopedLock();
    const bool read = channels_table_->open(Equals(kChannelId, channel_id));
    const sql::Record* row = read ? channels_table_->getTopRecord() : nullptr;
    return row ? ChannelFromRecord(*row) : std::unique_ptr<Channel>();
  });
}

std::string ChannelManager::MemberTableNameOfChannel(const Channel& channel) {
  return kMemberTablePrefix + channel.id();
}

std::set<std::string> ChannelManager::ExistingTables() const {
  const std::vector<std::string> names = sql::Table::names(MainDatabaseHandler());
  return {names.begin(), names.end()};
}

bool ChannelManager::SaveMembersToCache(const Channel& channel) const {
  return SaveMembersToCache(channel, nullptr);
}

bool ChannelManager::SaveMembersToCache(const Channel& channel,
                                        std::set<std::string>* existing) const {
  sql::Table members(MainDatabaseHandler(), MemberTableNameOfChannel(channel),
                     definition_channel_members);
  std::set<std::string> stored;
  const bool made = existing == nullptr ? members.create() : MakeMemberTable(members, existing);
  if (!made || !ReadStoredUids(members, &stored)) return false;
  // The stored uids read once: a look-up per member, not a scan of the table.
  for (const Member& member : channel.members()) {
    if (!stored.insert(member.uid).second) continue;
    sql::Record record(members.fields());
    record.setString(kMemberUid, member.uid);
    record.setString(kMemberNickname, member.nickname);
    record.setBool(kMemberIsActive, member.active);
    if (!members.addRecord(&record)) return false;
  }
  return true;
}

bool ChannelManager::ReadStoredUids(sql::Table& members, std::set<std::string>* uids) {
  if (!members.open()) return false;
  for (int i = 0; i < members.recordCount(); ++i) {
    uids->insert(ColumnText(*members.getRecord(i), kMemberUid));
  }
  return true;
}

bool ChannelManager::UpdateMembersInCache(const Channel& channel) const {
  sql::Table members(MainDatabaseHandler(), MemberTableNameOfChannel(channel),
                     definition_channel_members);
  if (!members.exists()) return false;
  for (const Member& member : channel.members()) {
    sql::Record record(members.fields());
    record.setString(kMemberUid, member.uid);
    record.setString(kMemberNickname, member.nickname);
    record.setBool(kMemberIsActive, member.active);
    if (!members.updateRecord(&record, Equals(kMemberUid, member.uid))) return false;
  }
  return true;
}

std::vector<Member> ChannelManager::ReadMembers(const std::string& table_name) const {
  return Guarded("FetchMembersOfChannelFromCache", std::vector<Member>(), [&] {
    const auto lock = ScopedLock();
    std::vector<Member> list;
    sql::Table members(MainDatabaseHandler(), table_name, definition_channel_members);
    if (!members.exists() || !members.open()) return list;
    for (int i = 0; i < members.recordCount(); ++i) {
      const sql::Record& row = *members.getRecord(i);
      list.push_back({ColumnText(row, kMemberUid), ColumnFlag(row, kMemberIsActive),
                      ColumnText(row, kMemberNickname)});
    }
    return list;
  });
}

std::vector<Member> ChannelManager::FetchMembersOfChannelFromCache(const Channel& channel) const {
  return ReadMembers(MemberTableNameOfChannel(channel));
}

ChannelManager::Users ChannelManager::FetchMembersOfChannelFromCache(
    const std::string& channel_id) const {
  // The user lookups take the mutex again, so the member rows are read first.
  const std::vector<Member> members = ReadMembers(kMemberTablePrefix + channel_id);
  Users users;
  for (const Member& member : members) {
    if (auto user = director()->user_manager()->FetchUserFromCacheByUid(member.uid)) {
      users.push_back(std::move(user));
    }
  }
  return users;
}

void ChannelManager::UpdateCachedChannel(const std::string& channel_id,
                                         const std::function<void(Channel*)>& change) const {
  std::unique_ptr<Channel> channel = FetchChannelFromCacheByChannelId(channel_id);
  if (!channel) return;
  change(channel.get());
  UpdateChannelInCache(*channel, Clock::NowSeconds());
}

void ChannelManager::AddInvitedMembers(const std::string& channel_id,
                                       const std::vector<std::string>& uids) const {
  std::unique_ptr<Channel> channel = FetchChannelFromCacheByChannelId(channel_id);
  if (!channel) return;
  std::vector<Member> members = channel->members();
  for (const std::string& uid : uids) {
    const std::unique_ptr<User> user = director()->user_manager()->FetchUserFromCacheByUid(uid);
    members.push_back({uid, true, user ? user->display_name() : std::string()});
  }
  channel->set_members(members);
  Guarded("InviteToChannel", false, [&] {
    const auto lock = ScopedLock();
    return SaveMembersToCache(*channel);
  });
}

void ChannelManager::CreateChannel(const std::string& name, const std::string& desc,
                                   Channel::Type type, const std::vector<std::string>& member_uids,
                                   WebApi::ChannelCompletion completion) const {
  WebApi::Api()->PostCreateChannel(
      name, desc, type, member_uids,
      [this, generation = Director::Generation(), completion = std::move(completion)](
          bool ok, const std::string& error, std::unique_ptr<Channel> channel) {
        if (SessionWasReplaced(generation))
          return completion(false, kSessionReplacedError, nullptr);
        if (ok && channel) InsertChannelIntoCache(*channel, channel->created_at());
        completion(ok, error, std::move(channel));
      });
}

void ChannelManager::GetChannels(bool mine, WebApi::ChannelsCompletion completion) const {
  const long started = Clock::NowSeconds();
  WebApi::Api()->GetChannels(
      started, mine,
      [generation = Director::Generation(), started, mark = WriteMark(),
       completion = std::move(completion)](bool ok, const std::string& error, Channels channels) {
        if (SessionWasReplaced(generation)) return completion(false, kSessionReplacedError, {});
        if (!ok) return completion(false, error, std::move(channels));
        auto listed = std::make_shared<Channels>(std::move(channels));
        BackgroundWrite::Run(
            Director::SharedDefaultDirector(),
            [listed, started, mark](const Director& director) {
              director.channel_manager()->ReplaceChannelsInCache(*listed, started, mark);
            },
            [generation, error, listed, completion] {
              if (SessionWasReplaced(generation)) {
                return completion(false, kSessionReplacedError, {});
              }
              completion(true, error, std::move(*listed));
            });
      });
}

void ChannelManager::JoinChannel(const std::string& channel_id, Completion completion) const {
  WebApi::Api()->PutJoinChannel(
      channel_id, ThenChange(
                      [this, channel_id] {
                        UpdateCachedChannel(channel_id,
                                            [](Channel* channel) { channel->set_joined(true); });
                      },
                      std::move(completion)));
}

void ChannelManager::InviteToChannel(const std::string& channel_id, const std::string& uid,
                                     Completion completion) const {
  InviteToChannel(channel_id, std::vector<std::string>{uid}, std::move(completion));
}

void ChannelManager::InviteToChannel(const std::string& channel_id,
                                     const std::vector<std::string>& uids,
                                     Completion completion) const {
  WebApi::Api()->PutInviteToChannel(
      channel_id, uids,
      ThenChange([this, channel_id, uids] { AddInvitedMembers(channel_id, uids); },
                 std::move(completion)));
}

void ChannelManager::LeaveChannel(const std::string& channel_id, Completion completion) const {
  WebApi::Api()->PutLeaveChannel(
      channel_id, ThenChange(
                      [this, channel_id] {
                        UpdateCachedChannel(channel_id,
                                            [](Channel* channel) { channel->set_joined(false); });
                      },
                      std::move(completion)));
}

void ChannelManager::ArchiveChannel(const std::string& channel_id, Completion completion) const {
  WebApi::Api()->PutArchiveChannel(
      channel_id,
      ThenChange([this, channel_id] { DeleteChannelInCache(channel_id, Clock::NowSeconds()); },
                 std::move(completion)));
}

void ChannelManager::EditChannel(const std::string& channel_id, const std::string& name,
                                 const std::string& desc, Completion completion) const {
  WebApi::Api()->PutEditChannel(channel_id, name, desc,
                                ThenChange(
                                    [this, channel_id, name, desc] {
                                      UpdateCachedChannel(channel_id, [&](Channel* channel) {
                                        channel->set_name(name);
                                        channel->set_topic({desc, "", 0});
                                      });
                                    },
                                    std::move(completion)));
}

void ChannelManager::EnableGroup(const std::string& group_id, Completion completion) const {
  WebApi::Api()->PutEnableGroup(group_id, ThenChange(
                                              [this, group_id] {
                                                UpdateCachedChannel(group_id, [](Channel* channel) {
                                                  channel->set_disabled(false);
                                                });
                                              },
                                              std::move(completion)));
}

void ChannelManager::DisableGroup(const std::string& group_id, Completion completion) const {
  WebApi::Api()->PutDisableGroup(
      group_id, ThenChange(
                    [this, group_id] {
                      UpdateCachedChannel(group_id,
                                          [](Channel* channel) { channel->set_disabled(true); });
                    },
                    std::move(completion)));
}

void ChannelManager::StarChannel(const std::string& channel_id, Completion completion) const {
  WebApi::Api()->PutStarChannel(
      channel_id, ThenChange(
                      [this, channel_id] {
                        UpdateCachedChannel(channel_id,
                                            [](Channel* channel) { channel->set_starred(true); });
                      },
                      std::move(completion)));
}

void ChannelManager::UnstarChannel(const std::string& channel_id, Completion completion) const {
  WebApi::Api()->PutUnstarChannel(
      channel_id, ThenChange(
                      [this, channel_id] {
                        UpdateCachedChannel(channel_id,
                                            [](Channel* channel) { channel->set_starred(false); });
                      },
                      std::move(completion)));
}

void ChannelManager::DeleteChannel(const std::string& channel_id, Completion completion) const {
  WebApi::Api()->DeleteChannel(channel_id, ThenChange(
                                               [this, channel_id] {
                                                 std::unique_ptr<Channel> channel =
                                                     FetchChannelFromCacheByChannelId(channel_id);
                                                 if (channel)
                                                   DeleteChannelInCache(*channel,
                                                                        Clock::NowSeconds());
                                               },
                                               std::move(completion)));
}

}  // namespace brixo
