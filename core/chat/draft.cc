/*
 * Builds a draft by moving the two given strings into its fields.
 */
#include "core/chat/draft.h"

#include <utility>

namespace brixo {

Draft::Draft(std::string channel_id, std::string draft_text, long created_at)
    : channelID(std::move(channel_id)), text(std::move(draft_text)), createdAt(created_at) {}

}  // namespace brixo
