#ifndef BRIXO_COCOA_BXC_CHANNEL_H_
#define BRIXO_COCOA_BXC_CHANNEL_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/channel/channel.h"

class BXCChannelManager;
class BXCUser;
class BXCUserManager;

// A public channel or private group as the app sees it: a copy of the core
// channel, and its members loaded once from the member cache. Main thread.
class BXCChannel {
 public:
  using Users = std::vector<std::shared_ptr<BXCUser>>;

  // initWithChannelID:name:createAt:creatorID:isPublic:joined:disabled:starred:
  // The creation time is kept in whole seconds; topic, purpose and members
  // start empty.
  static std::shared_ptr<BXCChannel> createWithChannelID(const std::string& channelID,
                                                         const std::string& name, double createAt,
                                                         const std::string& creatorID,
                                                         bool isPublic, bool joined, bool disabled,
                                                         bool starred);
  // channelFromCoreChannel: the topic and purpose texts come along, their
  // setters, times and the members do not.
  static std::shared_ptr<BXCChannel> channelFromCoreChannel(const brixo::Channel& channel);

  BXCChannel(const BXCChannel&) = delete;
  BXCChannel& operator=(const BXCChannel&) = delete;

  std::string channelID() const { return channel_->id(); }
  std::string name() const { return channel_->name(); }
  double createTime() const { return static_cast<double>(channel_->created_at()); }
  std::string creatorUID() const { return channel_->creator(); }
  std::string topic() const { return channel_->topic().value; }
  std::string purpose() const { return channel_->purpose().value; }
  // Each with an empty setter and time 0.
  void setTopic(const std::string& topic);
  void setPurpose(const std::string& purpose);

  bool isPublicChannel() const { return channel_->type() == brixo::Channel::kPublicChannel; }
  // The team's announcement channel.
  bool isGeneral() const { return channel_->IsGeneral(); }
  bool isJoined() const { return channel_->joined(); }
  bool isDisabled() const { return channel_->disabled(); }
  bool isStarred() const { return channel_->starred(); }
  void setDisabled(bool disabled) { channel_->set_disabled(disabled); }
  void setStarred(bool starred) { channel_->set_starred(starred); }

  // The members with a cached user, read from the cache on the first call
  // only; later calls return the same vector.
  const Users& members();
  // Reads the members through these fronts unless they were read: for a
  // thread that reads for the main one, before the channel is handed over.
  void loadMembers(const BXCChannelManager& channels, const BXCUserManager& users);
  // The users become the core members (active, display name as nickname),
  // written by a later save; nullopt empties them and the next members()
  // reads the cache again.
  void setMembers(std::optional<Users> members);
  // memberByUID: null when not a member.
  std::shared_ptr<BXCUser> memberByUID(const std::string& uid);

  const brixo::Channel& coreChannel() const { return *channel_; }

 private:
  explicit BXCChannel(std::unique_ptr<brixo::Channel> channel);

  std::unique_ptr<brixo::Channel> channel_;
  std::optional<Users> members_;
};

#endif  // BRIXO_COCOA_BXC_CHANNEL_H_
