/*
 * Owns one core card and reads its texts through to the caller. attachmentWithCoreAttachment() is
 * the way in, as the constructor is private, and the card stays with the wrapper until that is
 * destroyed. The getters return strings by value, so a result outlives the wrapper.
 */
#ifndef BRIXO_COCOA_BXC_ATTACHMENT_H_
#define BRIXO_COCOA_BXC_ATTACHMENT_H_

#include <memory>
#include <string>
#include <vector>

#include "core/chat/attachment.h"

class BXCAttachmentField;

// The rich card of a message.
class BXCAttachment {
 public:
  // attachmentWithCoreAttachment: takes the card over; null for none.
  static std::shared_ptr<BXCAttachment> attachmentWithCoreAttachment(
      std::unique_ptr<brixo::Attachment> attachment);

  // Sole ownership of the card rules out copies; share the object through its shared_ptr.
  BXCAttachment(const BXCAttachment&) = delete;
  BXCAttachment& operator=(const BXCAttachment&) = delete;

  std::string fallback() const { return attachment_->fallback(); }
  std::string color() const { return attachment_->color(); }
  std::string pretext() const { return attachment_->pretext(); }
  std::string authorName() const { return attachment_->author_name(); }
  std::string authorLink() const { return attachment_->author_link(); }
  std::string authorIcon() const { return attachment_->author_icon(); }
  std::string title() const { return attachment_->title(); }
  std::string titleLink() const { return attachment_->title_link(); }
  std::string text() const { return attachment_->text(); }
  std::string imageURL() const { return attachment_->image_url(); }
  // New objects on every call, in the card's order.
  std::vector<std::shared_ptr<BXCAttachmentField>> fields() const;

 private:
  explicit BXCAttachment(std::unique_ptr<brixo::Attachment> attachment);

  // Not null: the factory makes no wrapper for a missing card.
  std::unique_ptr<brixo::Attachment> attachment_;
};

#endif  // BRIXO_COCOA_BXC_ATTACHMENT_H_
