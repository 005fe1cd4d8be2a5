/*
 * Forwards listing, starring and unstarring to the web API and moves the caller's completion
 * along. For a message the chat manager is told first, with the current time in seconds, so the
 * cached flag changes before the request goes out. The timestamp is read and written under one key
 * through the base class.
 */
#include "core/chat/star_manager.h"

#include <utility>

#include "core/chat/chat_manager.h"
#include "core/director/director.h"
#include "core/utils/clock.h"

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

void StarManager::GetStarredItems(int page, int size,
                                  WebApi::StarredItemsCompletion completion) const {
  WebApi::Api()->GetStarredItems(page, size, std::move(completion));
}

void StarManager::StarItem(Star::Type kind, const std::string& channel_id,
                           const std::string& item_id, WebApiCompletion completion) const {
  if (kind == Star::kMessage) {
    director()->chat_manager()->StarMessage(channel_id, item_id, true, Clock::NowSeconds());
  }
  WebApi::Api()->PostToStarItem(kind, item_id, std::move(completion));
}

// Takes the id of the star, not of the item, so no message is known here and no cached flag
// changes; UnstarMessage is the call that clears one.
void StarManager::UnstarItem(const std::string& star_id, WebApiCompletion completion) const {
  WebApi::Api()->DeleteStarredItem(star_id, std::move(completion));
}

void StarManager::UnstarMessage(const std::string& channel_id, const std::string& message_id,
                                WebApiCompletion completion) const {
  director()->chat_manager()->StarMessage(channel_id, message_id, false, Clock::NowSeconds());
  WebApi::Api()->DeleteStarredMessage(message_id, std::move(completion));
}

}  // namespace brixo
