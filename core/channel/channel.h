#ifndef BRIXO_CORE_CHANNEL_CHANNEL_H_
#define BRIXO_CORE_CHANNEL_CHANNEL_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/channel/member.h"
#include "core/channel/t_string.h"
#include "core/utils/coding_interface.h"

namespace brixo {

// A public channel or a private group.
class Channel : public CodingInterface {
 public:
  // Who may join; not the kind of a conversation (ChannelType).
  enum class Type : int32_t { kPublicChannel = 1, kPrivateGroup = 2 };
  static constexpr Type kPublicChannel = Type::kPublicChannel;
  static constexpr Type kPrivateGroup = Type::kPrivateGroup;

  Channel() = default;
  Channel(const std::string& id, const std::string& name, int64_t created_at,
          const std::string& creator, Type type, bool joined, bool disabled, bool starred);

  // Replaces the members; leaves the purpose and the topic's setter and time alone.
  bool InitWithJsonOrDie(const std::string& json) override;
  // The same reading from a value already parsed.
  bool InitWithJsonValue(const Json& object);
  // Leaves out members, purpose and the topic's setter and time; copy with Clone.
  std::string ToJson() const override;

  std::unique_ptr<Channel> Clone() const;
  bool Equals(const Channel& other) const;
  // The team's announcement channel, known by its fixed name.
  bool IsGeneral() const;

  const std::string& id() const { return id_; }
  const std::string& name() const { return name_; }
  int64_t created_at() const { return created_at_; }
  const std::string& creator() const { return creator_; }
  const TString& topic() const { return topic_; }
  const TString& purpose() const { return purpose_; }
  Type type() const { return type_; }
  const std::vector<Member>& members() const { return members_; }
  bool joined() const { return joined_; }
  bool disabled() const { return disabled_; }
  bool starred() const { return starred_; }

  void set_name(const std::string& name) { name_ = name; }
  void set_topic(const TString& topic) { topic_ = topic; }
  void set_purpose(const TString& purpose) { purpose_ = purpose; }
  void set_type(Type type) { type_ = type; }
  void set_members(const std::vector<Member>& members) { members_ = members; }
  void set_joined(bool joined) { joined_ = joined; }
  void set_disabled(bool disabled) { disabled_ = disabled; }
  void set_starred(bool starred) { starred_ = starred; }

 private:
  std::string id_;
  std::string name_;
  int64_t created_at_ = 0;
  std::string creator_;
  TString topic_;
  TString purpose_;
  Type type_ = kPublicChannel;
  std::vector<Member> members_;
  bool joined_ = false;
  bool disabled_ = false;
  bool starred_ = false;
};

}  // namespace brixo

#endif  // BRIXO_CORE_CHANNEL_CHANNEL_H_
