#include "cocoa/Chat/BXCDraft.h"

#include <utility>

#include "cocoa/BXCTypes.h"
#include "core/utils/saturated.h"

BXCDraft::BXCDraft(std::unique_ptr<brixo::Draft> draft) : draft_(std::move(draft)) {}

std::shared_ptr<BXCDraft> BXCDraft::createWithChannelID(const std::string& channelID,
                                                        const std::string& text, double createdAt) {
  return std::shared_ptr<BXCDraft>(new BXCDraft(
      std::make_unique<brixo::Draft>(channelID, text, brixo::SaturatedInt64(createdAt))));
}

std::shared_ptr<BXCDraft> BXCDraft::draftWithCoreDraft(const brixo::Draft& draft) {
  return std::shared_ptr<BXCDraft>(new BXCDraft(std::make_unique<brixo::Draft>(draft)));
}
