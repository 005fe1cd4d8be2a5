#include "core/chat/star_manager.h"

namespace brixo {
namespace {

const char kStarTimestampKey[] = "starTimestamp";

}  // namespace

StarManager::StarManager(Director* director) : ObjectManager(director) {}

StarManager::~StarManager() = default;

bool StarManager::InitOrDie() { return true; }

bool StarManager::UpdateTimestamp(long timestamp) const {
  return UpdateTimestampForKey(timestamp, kStarTimestampKey);
}

long StarManager::LastTimestamp() const { return LastTimestampForKey(kStarTimestampKey); }

}  // namespace brixo
