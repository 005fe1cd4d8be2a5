#ifndef BRIXO_CORE_USER_CALL_H_
#define BRIXO_CORE_USER_CALL_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/utils/coding_interface.h"

namespace brixo {

// One entry of the call history: a call with team members and outside numbers.
class Call : public CodingInterface {
 public:
  enum Type : int32_t { kIndividual = 1, kGroup = 2 };

  Call() = default;
  Call(const std::string& id, Type type, const std::vector<std::string>& uids,
       const std::vector<std::string>& phone_numbers, bool latest_status, int32_t unread_count,
       int64_t latest_time);

  // Replaces the members with those of the text.
  bool InitWithJsonOrDie(const std::string& json) override;
  // The same reading from a value already parsed.
  bool InitWithJsonValue(const Json& object);
  std::string ToJson() const override { return std::string(); }

  // The same id for the same members in any order; uids and numbers are not
  // told apart.
  static std::string CallIdFromUidsAndNumbers(const std::vector<std::string>& uids,
                                              const std::vector<std::string>& phone_numbers);

  const std::string& id() const { return id_; }
  Type type() const { return type_; }
  const std::vector<std::string>& uids() const { return uids_; }
  const std::vector<std::string>& phone_numbers() const { return phone_numbers_; }
  bool latest_status() const { return latest_status_; }
  int32_t unread_count() const { return unread_count_; }
  int64_t latest_time() const { return latest_time_; }

 private:
  std::string id_;
  Type type_ = Type{0};
  std::vector<std::string> uids_;
  std::vector<std::string> phone_numbers_;
  bool latest_status_ = false;
  int32_t unread_count_ = 0;
  int64_t latest_time_ = 0;
};

}  // namespace brixo

#endif  // BRIXO_CORE_USER_CALL_H_
