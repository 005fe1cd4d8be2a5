/*
 * Holds one talk-time bill as plain values, which are filled from JSON or field by field through
 * the setters, with no check that the figures agree with each other.
 */
#ifndef BRIXO_CORE_USER_CALLING_BILL_H_
#define BRIXO_CORE_USER_CALLING_BILL_H_

#include <cstdint>
#include <string>

#include "core/utils/coding_interface.h"

namespace brixo {

// The user's talk-time account, in the server's unit.
class CallingBill : public CodingInterface {
 public:
  CallingBill() = default;

  bool InitWithJsonOrDie(const std::string& json) override;
  // The same reading from a value already parsed.
  bool InitWithJsonValue(const Json& object);
  // Gives empty text whatever the fields hold, so a bill cannot make a round trip through JSON.
  std::string ToJson() const override { return std::string(); }

  const std::string& uid() const { return uid_; }
  uint32_t basic() const { return basic_; }
  uint32_t addition() const { return addition_; }
  uint32_t current() const { return current_; }
  int64_t start_date() const { return start_date_; }

  void set_uid(const std::string& uid) { uid_ = uid; }
  void set_basic(uint32_t basic) { basic_ = basic; }
  void set_addition(uint32_t addition) { addition_ = addition; }
  void set_current(uint32_t current) { current_ = current; }
  void set_start_date(int64_t start_date) { start_date_ = start_date; }

 private:
  std::string uid_;
  // The amounts are unsigned, so a difference has to be taken larger minus smaller: 100 - 150
  // wraps to 4294967246.
  uint32_t basic_ = 0;
  uint32_t addition_ = 0;
  uint32_t current_ = 0;
  int64_t start_date_ = 0;
};

}  // namespace brixo

#endif  // BRIXO_CORE_USER_CALLING_BILL_H_
