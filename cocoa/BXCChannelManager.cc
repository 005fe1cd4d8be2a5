/*
 * Passes the app's channel calls to the core channel manager and turns the core's answers into app
 * objects. Web operations hand WithCore the caller's failure block and finish through a
 * completion; those that need nothing but an id share Forward. Cache methods use the WithCore form
 * without a failure block and return their result directly. Core channels are copied into
 * BXCChannel wrappers on the way out, and saving hands the wrapper's core channel back.
 */
#include "cocoa/BXCChannelManager.h"

#include <utility>

#include "cocoa/BXCChannel.h"
#include "cocoa/BXCDirector.h"
#include "cocoa/BXCObjcAdapter.h"
#include "cocoa/Utils/BXCUtils.h"
#include "core/channel/channel_manager.h"
#include "core/director/director.h"
#include "core/utils/clock.h"

namespace {

using brixo::Channel;
using brixo::ChannelManager;

// Each entry is dereferenced unchecked, so the list must hold no null pointers; ChannelFrom is the
// helper that accepts null.
BXCChannelManager::Channels ChannelsFrom(const ChannelManager::Channels& channels) {
  return BXCWrapEach(
      channels, [](const auto& channel) { return BXCChannel::channelFromCoreChannel(*channel); });
}

std::shared_ptr<BXCChannel> ChannelFrom(const std::unique_ptr<Channel>& channel) {
  return channel ? BXCChannel::channelFromCoreChannel(*channel) : nullptr;
}

Channel::Type TypeOf(bool isPublic) {
  return isPublic ? Channel::kPublicChannel : Channel::kPrivateGroup;
}

// The time handed to the core with each cache write.
long Now() { return static_cast<long>(brixo::Clock::NowSeconds()); }

}  // namespace

// The member pointer tells the shared base which of the director's managers to reach, so the
// lambdas below receive a ChannelManager directly.
BXCChannelManager::BXCChannelManager(std::weak_ptr<brixo::Director> core)
    : BXCManagerFront(std::move(core), &brixo::Director::channel_manager) {}

std::shared_ptr<BXCChannelManager> BXCChannelManager::create() {
  // Runs before the shared director is read, so no front is built without a team.
  BXCAssertTeamExists();
  return std::shared_ptr<BXCChannelManager>(
      new BXCChannelManager(brixo::Director::SharedDefaultDirector()));
}

std::shared_ptr<BXCChannelManager> BXCChannelManager::defaultManager() {
  // The local shared_ptr keeps the director alive while its channel manager is fetched.
  const std::shared_ptr<BXCDirector> director = BXCDirector::defaultDirector();
  return director ? director->channelManager() : nullptr;
}

void BXCChannelManager::Forward(Operation operation, const std::string& id, BXCSuccessBlock success,
                                BXCFailureBlock failure) const {
  // The lambda captures this call's parameters by reference, so it has to run before WithCore
  // returns. It moves the blocks only when it runs; until then `failure` is intact for WithCore to
  // report a missing core. With &ChannelManager::LeaveChannel and "C1", the call made is
  // channels.LeaveChannel("C1", completion).
  WithCore(failure, [&](ChannelManager& channels) {
    (channels.*operation)(id, BXCCoreCompletion(std::move(success), std::move(failure)));
  });
}

// ---- Web operations

void BXCChannelManager::List(bool mine, ChannelsBlock success, BXCFailureBlock failure) const {
  WithCore(failure, [&](ChannelManager& channels) {
    // The completion owns both blocks, unlike the outer lambda with its references, because it may
    // run after this method has returned.
    channels.GetChannels(mine,
                         [success = std::move(success), failure = std::move(failure)](
                             bool ok, const std::string& error, ChannelManager::Channels list) {
                           // Returning here keeps the outcome to one block: `success` is not
                           // called after a failure.
                           if (!ok) return BXCInvoke(failure, BXCErrorWithNSString(error));
                           BXCInvoke(success, ChannelsFrom(list));
                         });
  });
}

void BXCChannelManager::listChannels(ChannelsBlock success, BXCFailureBlock failure) const {
  // The two public listings differ only in this flag, true here and false in listAllChannels.
  List(true, std::move(success), std::move(failure));
}

void BXCChannelManager::listAllChannels(ChannelsBlock success, BXCFailureBlock failure) const {
  List(false, std::move(success), std::move(failure));
}

void BXCChannelManager::createChannelWithName(const std::string& name,
                                              const std::string& description, bool isPublic,
                                              const std::vector<std::string>& uids,
                                              ChannelBlock success, BXCFailureBlock failure) const {
  WithCore(failure, [&](ChannelManager& channels) {
    channels.CreateChannel(
        name, description, TypeOf(isPublic), BXCObjcAdapter::stringVectorsFromArrayOfNSString(uids),
        [success = std::move(success), failure = std::move(failure)](
            bool ok, const std::string& error, std::unique_ptr<Channel> channel) {
          if (!ok) return BXCInvoke(failure, BXCErrorWithNSString(error));
          // If the core reports ok but hands over no channel, `success` still runs, with null.
          BXCInvoke(success, ChannelFrom(channel));
        });
  });
}

void BXCChannelManager::joinChannelWithID(const std::string& channelID, BXCSuccessBlock success,
                                          BXCFailureBlock failure) const {
  Forward(&ChannelManager::JoinChannel, channelID, std::move(success), std::move(failure));
}

void BXCChannelManager::inviteUserByUID(const std::string& uid, const std::string& channelID,
                                        BXCSuccessBlock success, BXCFailureBlock failure) const {
  // The braces make a list of one, so this path never meets the core's refusal of an empty list.
  inviteUsersByUIDs({uid}, channelID, std::move(success), std::move(failure));
}

void BXCChannelManager::inviteUsersByUIDs(const std::vector<std::string>& uids,
                                          const std::string& channelID, BXCSuccessBlock success,
                                          BXCFailureBlock failure) const {
  WithCore(failure, [&](ChannelManager& channels) {
    // The core refuses an empty list with "INVALID_INPUT" before any request.
    channels.InviteToChannel(channelID, uids,
                             BXCCoreCompletion(std::move(success), std::move(failure)));
  });
}

void BXCChannelManager::leaveChannelByChannelID(const std::string& channelID,
                                                BXCSuccessBlock success,
                                                BXCFailureBlock failure) const {
  Forward(&ChannelManager::LeaveChannel, channelID, std::move(success), std::move(failure));
}

void BXCChannelManager::archiveChannelByChannelID(const std::string& channelID,
                                                  BXCSuccessBlock success,
                                                  BXCFailureBlock failure) const {
  Forward(&ChannelManager::ArchiveChannel, channelID, std::move(success), std::move(failure));
}

void BXCChannelManager::deleteChannelByChannelID(const std::string& channelID,
                                                 BXCSuccessBlock success,
                                                 BXCFailureBlock failure) const {
  Forward(&ChannelManager::DeleteChannel, channelID, std::move(success), std::move(failure));
}

void BXCChannelManager::editChannelWithChannlID(const std::string& channelID,
                                                const std::string& channelName,
                                                const std::string& topic, BXCSuccessBlock success,
                                                BXCFailureBlock failure) const {
  WithCore(failure, [&](ChannelManager& channels) {
    // Name and topic are both passed as given, so an empty text reaches the core as an empty text.
    // The extra arguments are why this does not go through Forward.
    channels.EditChannel(channelID, channelName, topic,
                         BXCCoreCompletion(std::move(success), std::move(failure)));
  });
}

void BXCChannelManager::enableGroupByGroupID(const std::string& groupID, BXCSuccessBlock success,
                                             BXCFailureBlock failure) const {
  // Only the id is sent. A BXCChannel the caller already holds is a separate copy, and its
  // isDisabled() stays as it was until setDisabled is called on it.
  Forward(&ChannelManager::EnableGroup, groupID, std::move(success), std::move(failure));
}

void BXCChannelManager::disableGroupByGroupID(const std::string& groupID, BXCSuccessBlock success,
                                              BXCFailureBlock failure) const {
  Forward(&ChannelManager::DisableGroup, groupID, std::move(success), std::move(failure));
}

void BXCChannelManager::starChannelByChannelID(const std::string& channelID,
                                               BXCSuccessBlock success,
                                               BXCFailureBlock failure) const {
  // As with enabling a group, a wrapper already held keeps its isStarred() value; call setStarred
  // on it or fetch the channel again.
  Forward(&ChannelManager::StarChannel, channelID, std::move(success), std::move(failure));
}

void BXCChannelManager::unstarChannelByChannelID(const std::string& channelID,
                                                 BXCSuccessBlock success,
                                                 BXCFailureBlock failure) const {
  Forward(&ChannelManager::UnstarChannel, channelID, std::move(success), std::move(failure));
}

// ---- The cache

BXCChannelManager::Channels BXCChannelManager::fetchChannelsFromCache() const {
  // With no failure block there is nothing to report through, so a caller cannot tell an empty
  // cache from a core that is gone.
  return WithCore(
      [&](ChannelManager& channels) { return ChannelsFrom(channels.FetchChannelsFromCache()); });
}

BXCChannelManager::Channels BXCChannelManager::fetchChannelsFromCacheByVisibility(
    bool isPublic, bool joined, bool disabled) const {
  return WithCore([&](ChannelManager& channels) {
    // All three values go to the core as the filter: false, true, false asks for private groups
    // that are joined and not disabled.
    return ChannelsFrom(channels.FetchChannelsFromCache(TypeOf(isPublic), joined, disabled));
  });
}

std::shared_ptr<BXCChannel> BXCChannelManager::fetchChannelFromCacheByID(
    const std::string& channelID) const {
  return WithCore([&](ChannelManager& channels) {
    // A null from the core stays null. Otherwise the result is a copy, and changes to it reach the
    // cache only when it is passed to one of the two writers below.
    return ChannelFrom(channels.FetchChannelFromCacheByChannelId(channelID));
  });
}

void BXCChannelManager::saveChannelToCache(const BXCChannel& channel) const {
  WithCore([&](ChannelManager& channels) {
    // The member list that goes along is the one setMembers put into the core channel. Users that
    // members() read from the cache are held in the wrapper only and are not part of it.
    channels.InsertChannelIntoCache(channel.coreChannel(), Now());
  });
}

void BXCChannelManager::updateChannelInCache(const BXCChannel& channel) const {
  WithCore([&](ChannelManager& channels) {
    // The whole core channel is passed, not just a changed field, so the wrapper should hold the
    // values wanted in the cache.
    channels.UpdateChannelInCache(channel.coreChannel(), Now());
  });
}

std::vector<brixo::Member> BXCChannelManager::MemberRowsOf(const Channel& channel) const {
  // Returns the core's rows unwrapped, since BXCChannel::loadMembers needs just their uids to
  // fetch the users in one read.
  return WithCore(
      [&](ChannelManager& channels) { return channels.FetchMembersOfChannelFromCache(channel); });
}
