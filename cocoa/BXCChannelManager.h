#ifndef BRIXO_COCOA_BXC_CHANNEL_MANAGER_H_
#define BRIXO_COCOA_BXC_CHANNEL_MANAGER_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cocoa/BXCManagerFront.h"
#include "cocoa/BXCNetworkingObject.h"
#include "cocoa/BXCTypes.h"
#include "core/channel/member.h"

namespace brixo {
class Channel;
class ChannelManager;
class Director;
}  // namespace brixo

class BXCChannel;

// The channels front of one session: public channels and private groups on
// the server and in the cache. Main thread. Once its session is replaced,
// operations fail with "NOT_FOUND" and reads are empty.
class BXCChannelManager : public BXCNetworkingObject,
                          public BXCManagerFront<brixo::ChannelManager> {
 public:
  using Channels = std::vector<std::shared_ptr<BXCChannel>>;
  using ChannelBlock = std::function<void(std::shared_ptr<BXCChannel> channel)>;
  using ChannelsBlock = std::function<void(Channels channels)>;

  // init: stops the process unless a session is installed.
  static std::shared_ptr<BXCChannelManager> create();
  // The front of the installed session; null without one.
  static std::shared_ptr<BXCChannelManager> defaultManager();

  BXCChannelManager(const BXCChannelManager&) = delete;
  BXCChannelManager& operator=(const BXCChannelManager&) = delete;

  // ---- Web operations; callbacks run on the main thread and a failure
  // carries the core's text (code 200). The cache has taken the change when
  // the success runs.

  // listChannelsSuccess:failure: the own channels, in the server's order.
  void listChannels(ChannelsBlock success, BXCFailureBlock failure) const;
  // listAllChannelsSuccess:failure:
  void listAllChannels(ChannelsBlock success, BXCFailureBlock failure) const;
  // createChannelWithName:description:isPublic:uids:success:failure:
  // ("" and {} stand for nil).
  void createChannelWithName(const std::string& name, const std::string& description, bool isPublic,
                             const std::vector<std::string>& uids, ChannelBlock success,
                             BXCFailureBlock failure) const;
  // joinChannelWithID:success:failure:
  void joinChannelWithID(const std::string& channelID, BXCSuccessBlock success,
                         BXCFailureBlock failure) const;
  // inviteUserByUID:toChannel:success:failure:
  void inviteUserByUID(const std::string& uid, const std::string& channelID,
                       BXCSuccessBlock success, BXCFailureBlock failure) const;
  // inviteUsersByUIDs:toChannel:success:failure: an empty list fails with
  // "INVALID_INPUT" and sends nothing.
  void inviteUsersByUIDs(const std::vector<std::string>& uids, const std::string& channelID,
                         BXCSuccessBlock success, BXCFailureBlock failure) const;
  // leaveChannelByChannelID:success:failure:
  void leaveChannelByChannelID(const std::string& channelID, BXCSuccessBlock success,
                               BXCFailureBlock failure) const;
  // archiveChannelByChannelID:success:failure:
  void archiveChannelByChannelID(const std::string& channelID, BXCSuccessBlock success,
                                 BXCFailureBlock failure) const;
  // deleteChannelByChannelID:success:failure:
  void deleteChannelByChannelID(const std::string& channelID, BXCSuccessBlock success,
                                BXCFailureBlock failure) const;
  // editChannelWithChannlID:channelName:topic:success:failure:
  void editChannelWithChannlID(const std::string& channelID, const std::string& channelName,
                               const std::string& topic, BXCSuccessBlock success,
                               BXCFailureBlock failure) const;
  // enableGroupByGroupID:success:failure:
  void enableGroupByGroupID(const std::string& groupID, BXCSuccessBlock success,
                            BXCFailureBlock failure) const;
  // disableGroupByGroupID:success:failure:
  void disableGroupByGroupID(const std::string& groupID, BXCSuccessBlock success,
                             BXCFailureBlock failure) const;
  // starChannelByChannelID:success:failure:
  void starChannelByChannelID(const std::string& channelID, BXCSuccessBlock success,
                              BXCFailureBlock failure) const;
  // unstarChannelByChannelID:success:failure:
  void unstarChannelByChannelID(const std::string& channelID, BXCSuccessBlock success,
                                BXCFailureBlock failure) const;

  // ---- The cache, on the caller's thread.

  Channels fetchChannelsFromCache() const;
  // fetchChannelsFromCacheByVisibility:joined:disabled:
  Channels fetchChannelsFromCacheByVisibility(bool isPublic, bool joined, bool disabled) const;
  // fetchChannelFromCacheByID: null when not cached.
  std::shared_ptr<BXCChannel> fetchChannelFromCacheByID(const std::string& channelID) const;
  // saveChannelToCache: a stored row of that id stays; the wrapper's members
  // are added either way.
  void saveChannelToCache(const BXCChannel& channel) const;
  // updateChannelInCache: the row only, not the members.
  void updateChannelInCache(const BXCChannel& channel) const;

 private:
  friend class BXCChannel;
  using Operation = void (brixo::ChannelManager::*)(
      const std::string& id, std::function<void(bool ok, const std::string& error)>) const;

  explicit BXCChannelManager(std::weak_ptr<brixo::Director> core);
  // An operation on one channel whose success carries nothing.
  void Forward(Operation operation, const std::string& id, BXCSuccessBlock success,
               BXCFailureBlock failure) const;
  void List(bool mine, ChannelsBlock success, BXCFailureBlock failure) const;
  // The member rows of the channel's member table, for its wrapper.
  std::vector<brixo::Member> MemberRowsOf(const brixo::Channel& channel) const;
};

#endif  // BRIXO_COCOA_BXC_CHANNEL_MANAGER_H_
