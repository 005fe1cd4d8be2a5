/*
 * Holds a name, a value and a flag as plain, editable copies. BXCAttachment::fields() makes new
 * ones on each call, so the setters change this object alone and not the card it came from.
 */
#ifndef BRIXO_COCOA_BXC_ATTACHMENT_FIELD_H_
#define BRIXO_COCOA_BXC_ATTACHMENT_FIELD_H_

#include <memory>
#include <string>

// One name-value line of a message card.
class BXCAttachmentField {
 public:
  // initWithName:value:shortValue:
  static std::shared_ptr<BXCAttachmentField> createWithName(const std::string& name,
                                                            const std::string& value,
                                                            bool shortValue);

  BXCAttachmentField(const BXCAttachmentField&) = delete;
  BXCAttachmentField& operator=(const BXCAttachmentField&) = delete;

  // The reference is to the member itself: a setName() call changes what it shows, and it dies
  // with the object.
  const std::string& name() const { return name_; }
  const std::string& value() const { return value_; }
  bool isShortValue() const { return shortValue_; }
  void setName(const std::string& name) { name_ = name; }
  void setValue(const std::string& value) { value_ = value; }
  void setShortValue(bool shortValue) { shortValue_ = shortValue; }

 private:
  BXCAttachmentField(std::string name, std::string value, bool shortValue);

  std::string name_;
  std::string value_;
  bool shortValue_;
};

#endif  // BRIXO_COCOA_BXC_ATTACHMENT_FIELD_H_
