/*
 * Keeps the time stamp of feed actions through the key-based helpers inherited from ObjectManager.
 */
#include "core/chat/action_delegate.h"

namespace brixo {
namespace {

// Shared by the write and the read, so both reach the same stamp.
const char kActionTimestampKey[] = "action_last_timestamp";

}  // namespace

ActionDelegate::ActionDelegate(Director* director) : ObjectManager(director) {}

ActionDelegate::~ActionDelegate() = default;

bool ActionDelegate::UpdateTimestamp(long timestamp) const {
  return UpdateTimestampForKey(timestamp, kActionTimestampKey);
}

long ActionDelegate::LastTimestamp() const { return LastTimestampForKey(kActionTimestampKey); }

}  // namespace brixo
