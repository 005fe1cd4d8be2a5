#ifndef BRIXO_CORE_IM_IM_H_
#define BRIXO_CORE_IM_IM_H_

#include <cstdint>
#include <string>

#include "core/utils/coding_interface.h"

namespace brixo {

// A direct-message conversation between the signed-in user and one other user.
class IM : public CodingInterface {
 public:
  IM() = default;
  IM(const std::string& id, const std::string& from_uid, const std::string& to_uid,
     const std::string& creator, int64_t created_at, bool starred);

  bool InitWithJsonOrDie(const std::string& json) override;
  // The same reading from a value already parsed.
  bool InitWithJsonValue(const Json& object);
  // The from user is not written: it is always the signed-in user.
  std::string ToJson() const override;

  bool Equals(const IM& other) const { return id_ == other.id_; }

  const std::string& id() const { return id_; }
  const std::string& from_uid() const { return from_uid_; }
  const std::string& to_uid() const { return to_uid_; }
  const std::string& creator() const { return creator_; }
  int64_t created_at() const { return created_at_; }
  bool starred() const { return starred_; }

  void set_from_uid(const std::string& from_uid) { from_uid_ = from_uid; }
  void set_starred(bool starred) { starred_ = starred; }

 private:
  std::string id_;
  std::string from_uid_;
  std::string to_uid_;
  std::string creator_;
  int64_t created_at_ = 0;
  bool starred_ = false;
};

}  // namespace brixo

#endif  // BRIXO_CORE_IM_IM_H_
