#ifndef BRIXO_COCOA_CHAT_BXC_DRAFT_H_
#define BRIXO_COCOA_CHAT_BXC_DRAFT_H_

#include <memory>
#include <string>

#include "core/chat/draft.h"

// The unsent text of one conversation, as the chat front stores and reads it.
class BXCDraft {
 public:
  // initWithChannelID:text:createdAt: the time is cut to whole seconds.
  static std::shared_ptr<BXCDraft> createWithChannelID(const std::string& channelID,
                                                       const std::string& text, double createdAt);
  // draftWithCoreDraft:
  static std::shared_ptr<BXCDraft> draftWithCoreDraft(const brixo::Draft& draft);

  BXCDraft(const BXCDraft&) = delete;
  BXCDraft& operator=(const BXCDraft&) = delete;

  std::string channelID() const { return draft_->channelID; }
  std::string text() const { return draft_->text; }
  // Whole seconds since 1970.
  double createdAt() const { return static_cast<double>(draft_->createdAt); }

  const brixo::Draft& coreDraft() const { return *draft_; }

 private:
  explicit BXCDraft(std::unique_ptr<brixo::Draft> draft);

  std::unique_ptr<brixo::Draft> draft_;
};

#endif  // BRIXO_COCOA_CHAT_BXC_DRAFT_H_
