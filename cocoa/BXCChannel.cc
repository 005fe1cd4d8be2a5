/*
 * Wraps its own copy of a core channel and builds the list of member users on demand. members()
 * finds the default fronts and passes them to loadMembers, which fills members_ once; memberByUID
 * searches that list. setMembers replaces the list and also writes it into the core channel,
 * whereas a load from the cache leaves the core channel's members alone.
 */
#include "cocoa/BXCChannel.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cocoa/BXCChannelManager.h"
#include "cocoa/BXCTypes.h"
#include "cocoa/BXCUser.h"
#include "cocoa/BXCUserManager.h"
#include "core/utils/saturated.h"

BXCChannel::BXCChannel(std::unique_ptr<brixo::Channel> channel) : channel_(std::move(channel)) {}

std::shared_ptr<BXCChannel> BXCChannel::createWithChannelID(
    const std::string& channelID, const std::string& name, double createAt,
    const std::string& creatorID, bool isPublic, bool joined, bool disabled, bool starred) {
  const brixo::Channel::Type type =
      isPublic ? brixo::Channel::kPublicChannel : brixo::Channel::kPrivateGroup;
  return std::shared_ptr<BXCChannel>(new BXCChannel(
      std::make_unique<brixo::Channel>(channelID, name, brixo::SaturatedInt64(createAt), creatorID,
                                       type, joined, disabled, starred)));
}

std::shared_ptr<BXCChannel> BXCChannel::channelFromCoreChannel(const brixo::Channel& channel) {
  // Only a bool carries the type across, so a core type other than kPublicChannel comes out as
  // kPrivateGroup.
  std::shared_ptr<BXCChannel> wrapper =
      createWithChannelID(channel.id(), channel.name(), static_cast<double>(channel.created_at()),
                          channel.creator(), channel.type() == brixo::Channel::kPublicChannel,
                          channel.joined(), channel.disabled(), channel.starred());
  wrapper->setPurpose(channel.purpose().value);
  wrapper->setTopic(channel.topic().value);
  return wrapper;
}

void BXCChannel::setTopic(const std::string& topic) { channel_->set_topic({topic, "", 0}); }

void BXCChannel::setPurpose(const std::string& purpose) { channel_->set_purpose({purpose, "", 0}); }

const BXCChannel::Users& BXCChannel::members() {
  const auto channels = BXCChannelManager::defaultManager();
  const auto users = BXCUserManager::defaultManager();
  if (channels && users) {
    loadMembers(*channels, *users);
  } else if (!members_) {
    // The empty list counts as read: later calls return it even once the fronts exist, until
    // setMembers(nullopt) clears it.
    members_.emplace();
  }
  return *members_;
}

// The member rows, then their users in one read of the cache: a team of
// thousands costs a few statements, not one per member.
void BXCChannel::loadMembers(const BXCChannelManager& channels, const BXCUserManager& users) {
  if (members_) return;
  // Set before the reads, so a channel without member rows also counts as loaded and is not read
  // again.
  members_.emplace();
  const std::vector<brixo::Member> rows = channels.MemberRowsOf(*channel_);
  std::vector<std::string> uids;
  uids.reserve(rows.size());
  for (const brixo::Member& member : rows) uids.push_back(member.uid);
  std::unordered_map<std::string, std::shared_ptr<BXCUser>> byID;
  for (auto& user : users.fetchUsersFromCacheByUIDs(uids)) {
    std::string uid = user->userID();
    byID.emplace(std::move(uid), std::move(user));
  }
  members_->reserve(rows.size());
  for (const brixo::Member& member : rows) {
    // Walking the rows keeps their order, whatever order the users came in. Rows a, b, c with
    // cached users c and a give a, c; b is left out.
    if (const auto found = byID.find(member.uid); found != byID.end()) {
      members_->push_back(found->second);
    }
  }
}

void BXCChannel::setMembers(std::optional<Users> members) {
  members_ = std::move(members);
  std::vector<brixo::Member> core_members;
  if (members_) {
    core_members.reserve(members_->size());
    // Reads members_ because the parameter has been moved from. The entries must not be null. An
    // empty vector and nullopt both empty the core list, but only nullopt lets members() read the
    // cache again.
    for (const auto& user : *members_) {
      core_members.push_back({user->userID(), true, user->displayName()});
    }
  }
  channel_->set_members(core_members);
}

std::shared_ptr<BXCUser> BXCChannel::memberByUID(const std::string& uid) {
  // The first lookup may read the cache through members(); after that it is a linear search in
  // memory.
  for (const auto& user : members()) {
    if (user->userID() == uid) return user;
  }
  return nullptr;
}
