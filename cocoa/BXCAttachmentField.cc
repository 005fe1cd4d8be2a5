/*
 * Builds one title-value pair of a card as a shared object.
 */
#include "cocoa/BXCAttachmentField.h"

#include <utility>

// createWithName() copies the texts into these parameters, and the moves hand them to the members
// without a second copy.
BXCAttachmentField::BXCAttachmentField(std::string name, std::string value, bool shortValue)
    : name_(std::move(name)), value_(std::move(value)), shortValue_(shortValue) {}

std::shared_ptr<BXCAttachmentField> BXCAttachmentField::createWithName(const std::string& name,
                                                                       const std::string& value,
                                                                       bool shortValue) {
  return std::shared_ptr<BXCAttachmentField>(new BXCAttachmentField(name, value, shortValue));
}
