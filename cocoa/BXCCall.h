/*
 * Presents a core call through wide integer and floating-point types. Reads go straight to the
 * held core call; writes replace it, so a setter costs a full copy of the record, lists included.
 * Instances come from the two factories and are shared, so a change is seen by every holder of the
 * same pointer.
 */
#ifndef BRIXO_COCOA_BXC_CALL_H_
#define BRIXO_COCOA_BXC_CALL_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/user/call.h"

// One entry of the call history.
class BXCCall {
 public:
  // initWithCallID:type:UIDs:phoneNumbers:acceptedLastTime:numMissed:lastCalledAt:
  static std::shared_ptr<BXCCall> createWithCallID(const std::string& callID, uint64_t type,
                                                   const std::vector<std::string>& UIDs,
                                                   const std::vector<std::string>& phoneNumbers,
                                                   bool acceptedLastTime, uint64_t numMissed,
                                                   double lastCalledAt);
  // callWithCoreCall:
  static std::shared_ptr<BXCCall> callWithCoreCall(const brixo::Call& call);

  BXCCall(const BXCCall&) = delete;
  BXCCall& operator=(const BXCCall&) = delete;

  std::string callID() const { return call_->id(); }
  // 1 individual call, 2 group call.
  uint64_t type() const { return static_cast<uint32_t>(call_->type()); }
  std::vector<std::string> UIDs() const;
  std::vector<std::string> phoneNumbers() const;
  bool isAcceptedLastTime() const { return call_->latest_status(); }
  // The signed count is widened before the cast: 3 stays 3, while -1 reads as
  // 18446744073709551615.
  uint64_t numMissed() const { return static_cast<uint64_t>(int64_t{call_->unread_count()}); }
  // Whole seconds since 1970.
  double lastCalledAt() const { return static_cast<double>(call_->latest_time()); }

  void setCallID(const std::string& callID);
  void setType(uint64_t type);
  void setUIDs(const std::vector<std::string>& UIDs);
  void setPhoneNumbers(const std::vector<std::string>& phoneNumbers);
  void setAcceptedLastTime(bool acceptedLastTime);
  void setNumMissed(uint64_t numMissed);
  void setLastCalledAt(double lastCalledAt);

 private:
  // Defined in the source file, which keeps the editable copy out of every includer.
  struct Fields;

  explicit BXCCall(std::unique_ptr<brixo::Call> call);
  // The core call has no setters: a change builds a new one.
  void change(const std::function<void(Fields& fields)>& edit);

  // Set at construction and swapped by change(), never null in between.
  std::unique_ptr<brixo::Call> call_;
};

#endif  // BRIXO_COCOA_BXC_CALL_H_
