#ifndef BRIXO_CORE_USER_SESSION_H_
#define BRIXO_CORE_USER_SESSION_H_

#include <cstdint>
#include <memory>
#include <string>

#include "core/utils/coding_interface.h"

namespace brixo {

// One talk within a call.
class Session : public CodingInterface {
 public:
  Session() = default;

  // Leaves the call id alone: the call history names it.
  bool InitWithJsonOrDie(const std::string& json) override;
  // The same reading from a value already parsed.
  bool InitWithJsonValue(const Json& object);
  std::string ToJson() const override { return std::string(); }

  std::unique_ptr<Session> Clone() const;

  int64_t start_at() const { return start_at_; }
  int32_t duration() const { return duration_; }
  int32_t type() const { return type_; }
  bool accepted() const { return accepted_; }
  const std::string& call_id() const { return call_id_; }

  void set_start_at(int64_t start_at) { start_at_ = start_at; }
  void set_duration(int32_t duration) { duration_ = duration; }
  void set_type(int32_t type) { type_ = type; }
  void set_accepted(bool accepted) { accepted_ = accepted; }
  void set_call_id(const std::string& call_id) { call_id_ = call_id; }

 private:
  int64_t start_at_ = 0;
  int32_t duration_ = 0;
  int32_t type_ = 1;
  bool accepted_ = false;
  std::string call_id_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_USER_SESSION_H_
