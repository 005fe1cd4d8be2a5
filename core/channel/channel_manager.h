#ifndef BRIXO_CORE_CHANNEL_CHANNEL_MANAGER_H_
#define BRIXO_CORE_CHANNEL_CHANNEL_MANAGER_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/api/web_api.h"
#include "core/channel/channel.h"
#include "core/channel/member.h"
#include "core/director/object_manager.h"
#include "core/sql/field.h"
#include "core/sql/table.h"
#include "core/user/user.h"

namespace brixo {

// Columns of a channel's member table, "c_mem_" + channel id.
extern const sql::Field definition_channel_members[];

// Public channels and private groups in "Channels"; each channel's members
// in a table of its own, created on the first save and never dropped.
// Every cache operation on "Channels" takes the director's database mutex;
// the member-table writes run inside a caller's hold. An SQLite failure is
// logged and ends the operation with false, null or empty.
class ChannelManager : public ObjectManager {
 public:
  using Channels = std::vector<std::unique_ptr<Channel>>;
  using Users = std::vector<std::unique_ptr<User>>;
  using Completion = WebApiCompletion;

  explicit ChannelManager(Director* director);
  ~ChannelManager() override;

  // The current director's channel manager.
  static ChannelManager* DefaultManager();

  // Creates "Channels" when missing; throws sql::Exception when SQLite fails.
  bool InitOrDie();

  bool UpdateTimestamp(long timestamp) const override;
  long LastTimestamp() const override;

  // ---- "Channels". Single-row writes store `timestamp` when they succeed.
  // Leaves a stored row of that id as it is; saves the members either way.
  bool InsertChannelIntoCache(const Channel& channel, long timestamp) const;
  bool UpdateChannelInCache(const Channel& channel, long timestamp) const;
  // With members, false when the channel's member table does not exist.
  bool UpdateChannelInCache(const Channel& channel, long timestamp, bool with_members) const;
  bool DeleteChannelInCache(const std::string& channel_id, long timestamp) const;
  bool DeleteChannelInCache(const Channel& channel, long timestamp) const;
  bool DeleteAllChannelsFromCache(long timestamp) const;
  // Rows are replaced, stored members kept, new uids added; the missing
  // member tables made in one hold of the lock, the members in slices of it,
  // then the rows in one transaction. False when any of it was rolled back.
  bool SaveChannelsToCache(const Channels& channels, long timestamp) const;
  // The same, with every other row deleted in that transaction; a row that a
  // single-row write touched after `mark` (a live event while the listing
  // was asked and stored) keeps what that write left, or stays deleted.
  bool ReplaceChannelsInCache(const Channels& channels, long timestamp, uint64_t mark) const;
  // How many single-row writes (insert, update, delete) ran so far.
  uint64_t WriteMark() const;
  bool UnsafeSaveChannelToCache(const Channel& channel) const;

  // Channels read back carry no members.
  Channels FetchChannelsFromCache() const;
  Channels FetchChannelsFromCache(Channel::Type type, bool joined, bool disabled) const;
  std::unique_ptr<Channel> FetchChannelFromCacheByChannelId(const std::string& channel_id) const;

  // ---- Member tables.
  static std::string MemberTableNameOfChannel(const Channel& channel);
  // Creates the table when missing; stored uids keep their rows. Caller holds the lock.
  bool SaveMembersToCache(const Channel& channel) const;
  // The same, taking the tables known to exist (null: look) and adding the one it creates.
  bool SaveMembersToCache(const Channel& channel, std::set<std::string>* existing) const;
  // Rewrites stored members only. Caller holds the lock.
  bool UpdateMembersInCache(const Channel& channel) const;
  std::vector<Member> FetchMembersOfChannelFromCache(const Channel& channel) const;
  // The members found in the user cache, in member order.
  Users FetchMembersOfChannelFromCache(const std::string& channel_id) const;

  // ---- Web operations. Completions run on the main queue, after the cache
  // took the change. One that arrives after another session became current
  // does no cache work and reports (false, "session replaced").
  void CreateChannel(const std::string& name, const std::string& desc, Channel::Type type,
                     const std::vector<std::string>& member_uids,
                     WebApi::ChannelCompletion completion) const;
  // Replaces the cached list; `mine` lists only the own channels.
  void GetChannels(bool mine, WebApi::ChannelsCompletion completion) const;
  void JoinChannel(const std::string& channel_id, Completion completion) const;
  void InviteToChannel(const std::string& channel_id, const std::string& uid,
                       Completion completion) const;
  // An empty list sends nothing and fails.
  void InviteToChannel(const std::string& channel_id, const std::vector<std::string>& uids,
                       Completion completion) const;
  void LeaveChannel(const std::string& channel_id, Completion completion) const;
  void ArchiveChannel(const std::string& channel_id, Completion completion) const;
  void EditChannel(const std::string& channel_id, const std::string& name, const std::string& desc,
                   Completion completion) const;
  void EnableGroup(const std::string& group_id, Completion completion) const;
  void DisableGroup(const std::string& group_id, Completion completion) const;
  void StarChannel(const std::string& channel_id, Completion completion) const;
  void UnstarChannel(const std::string& channel_id, Completion completion) const;
  void DeleteChannel(const std::string& channel_id, Completion completion) const;

 private:
  Channels ReadChannels(const std::string& condition) const;
  std::vector<Member> ReadMembers(const std::string& table_name) const;
  bool StoreChannels(const char* operation, const Channels& channels, long timestamp,
                     std::optional<uint64_t> replace_after) const;
  // Caller holds the lock.
  void NoteWrite(const std::string& channel_id) const;
  bool WrittenAfter(const std::string& channel_id, uint64_t mark) const;
  // The rows no single-row write touched after `mark` ("" for every row).
  std::string NotWrittenAfter(uint64_t mark) const;
  // False when a slice was rolled back.
  bool SaveMembersOfChannels(const char* operation, const Channels& channels) const;
  // Names of every table of the database. Caller holds the lock.
  std::set<std::string> ExistingTables() const;
  // Makes the member tables of `channels` that are missing; gives the names
  // of every table there is then. Caller holds the lock.
  std::set<std::string> MakeMissingMemberTables(const Channels& channels) const;
  // Makes the table unless `existing` names it, and adds its name.
  static bool MakeMemberTable(sql::Table& members, std::set<std::string>* existing);
  // Adds the uids a member table holds. Caller holds the lock.
  static bool ReadStoredUids(sql::Table& members, std::set<std::string>* uids);
  // Deletes under the lock, then writes the time stamp outside it.
  bool DeleteThenStamp(const char* operation, const std::string& condition, long timestamp) const;
  // Changes the cached channel, when there is one, and writes its row back.
  void UpdateCachedChannel(const std::string& channel_id,
                           const std::function<void(Channel*)>& change) const;
  // Appends the invitees to the cached channel's members.
  void AddInvitedMembers(const std::string& channel_id, const std::vector<std::string>& uids) const;
  sql::Record RecordByChannel(const Channel& channel) const;
  static std::unique_ptr<Channel> ChannelFromRecord(const sql::Record& record);

  std::unique_ptr<sql::Table> channels_table_;
  mutable std::atomic<uint64_t> writes_{0};
  // Each channel's latest single-row write, by `writes_`; under the lock.
  mutable std::map<std::string, uint64_t> last_write_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_CHANNEL_CHANNEL_MANAGER_H_
