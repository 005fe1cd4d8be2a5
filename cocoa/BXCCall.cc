/*
 * Wraps one core call record that cannot be edited in place. Each setter hands change() a small
 * edit; change() copies the core call into a Fields value, applies the edit and builds a new core
 * call to replace the old one. Wide numbers are narrowed on the way in, and lists pass through
 * BXCObjcAdapter in both directions.
 */
#include "cocoa/BXCCall.h"

#include <utility>

#include "cocoa/BXCObjcAdapter.h"
#include "cocoa/BXCTypes.h"
#include "core/utils/saturated.h"

// A mutable copy of everything the core constructor takes. A property added to the core call has
// to appear here, in the copy and in Build(), or any setter would silently lose it.
struct BXCCall::Fields {
  std::string id;
  brixo::Call::Type type;
  std::vector<std::string> uids;
  std::vector<std::string> phone_numbers;
  bool latest_status;
  int32_t unread_count;
  int64_t latest_time;

  explicit Fields(const brixo::Call& call)
      : id(call.id()),
        type(call.type()),
        uids(call.uids()),
        phone_numbers(call.phone_numbers()),
        latest_status(call.latest_status()),
        unread_count(call.unread_count()),
        latest_time(call.latest_time()) {}

  std::unique_ptr<brixo::Call> Build() const {
    return std::make_unique<brixo::Call>(id, type, uids, phone_numbers, latest_status, unread_count,
                                         latest_time);
  }
};

namespace {

brixo::Call::Type TypeFrom(uint64_t type) {
  return static_cast<brixo::Call::Type>(BXCLowInt32(type));
}

}  // namespace

BXCCall::BXCCall(std::unique_ptr<brixo::Call> call) : call_(std::move(call)) {}

std::shared_ptr<BXCCall> BXCCall::createWithCallID(const std::string& callID, uint64_t type,
                                                   const std::vector<std::string>& UIDs,
                                                   const std::vector<std::string>& phoneNumbers,
                                                   bool acceptedLastTime, uint64_t numMissed,
                                                   double lastCalledAt) {
  return std::shared_ptr<BXCCall>(new BXCCall(std::make_unique<brixo::Call>(
      callID, TypeFrom(type), BXCObjcAdapter::stringVectorsFromArrayOfNSString(UIDs),
      BXCObjcAdapter::stringVectorsFromArrayOfNSString(phoneNumbers), acceptedLastTime,
      BXCLowInt32(numMissed), brixo::SaturatedInt64(lastCalledAt))));
}

std::shared_ptr<BXCCall> BXCCall::callWithCoreCall(const brixo::Call& call) {
  // Goes through Fields to make a copy, so the caller keeps its call and may free it afterwards.
  return std::shared_ptr<BXCCall>(new BXCCall(Fields(call).Build()));
}

std::vector<std::string> BXCCall::UIDs() const {
  return BXCObjcAdapter::objcArrayOfNSStringFromStringVector(call_->uids());
}

std::vector<std::string> BXCCall::phoneNumbers() const {
  return BXCObjcAdapter::objcArrayOfNSStringFromStringVector(call_->phone_numbers());
}

void BXCCall::setCallID(const std::string& callID) {
  change([&](Fields& fields) { fields.id = callID; });
}

void BXCCall::setType(uint64_t type) {
  change([&](Fields& fields) { fields.type = TypeFrom(type); });
}

void BXCCall::setUIDs(const std::vector<std::string>& UIDs) {
  // The edit captures the argument by reference; change() runs it before it returns.
  change([&](Fields& fields) {
    fields.uids = BXCObjcAdapter::stringVectorsFromArrayOfNSString(UIDs);
  });
}

void BXCCall::setPhoneNumbers(const std::vector<std::string>& phoneNumbers) {
  change([&](Fields& fields) {
    fields.phone_numbers = BXCObjcAdapter::stringVectorsFromArrayOfNSString(phoneNumbers);
  });
}

void BXCCall::setAcceptedLastTime(bool acceptedLastTime) {
  change([&](Fields& fields) { fields.latest_status = acceptedLastTime; });
}

void BXCCall::setNumMissed(uint64_t numMissed) {
  change([&](Fields& fields) { fields.unread_count = BXCLowInt32(numMissed); });
}

void BXCCall::setLastCalledAt(double lastCalledAt) {
  change([&](Fields& fields) { fields.latest_time = brixo::SaturatedInt64(lastCalledAt); });
}

void BXCCall::change(const std::function<void(Fields& fields)>& edit) {
  // Works on a copy and replaces call_ last, so an edit that throws leaves the old record in
  // place. For setNumMissed(3) only unread_count differs between the old and the new call.
  Fields fields(*call_);
  edit(fields);
  call_ = fields.Build();
}
