/*
 * Wraps a core message card and rebuilds its fields as separate wrapper objects on request.
 */
#include "cocoa/BXCAttachment.h"

#include <utility>

#include "cocoa/BXCAttachmentField.h"

BXCAttachment::BXCAttachment(std::unique_ptr<brixo::Attachment> attachment)
    : attachment_(std::move(attachment)) {}

std::shared_ptr<BXCAttachment> BXCAttachment::attachmentWithCoreAttachment(
    std::unique_ptr<brixo::Attachment> attachment) {
  // No wrapper ever holds a null card, which is why fields() and the getters read attachment_
  // without a check.
  if (!attachment) return nullptr;
  return std::shared_ptr<BXCAttachment>(new BXCAttachment(std::move(attachment)));
}

std::vector<std::shared_ptr<BXCAttachmentField>> BXCAttachment::fields() const {
  std::vector<std::shared_ptr<BXCAttachmentField>> fields;
  for (const brixo::Attachment::Field& field : attachment_->fields()) {
    fields.push_back(BXCAttachmentField::createWithName(field.title, field.value, field.is_short));
  }
  return fields;
}
