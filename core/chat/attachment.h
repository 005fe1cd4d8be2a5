#ifndef BRIXO_CORE_CHAT_ATTACHMENT_H_
#define BRIXO_CORE_CHAT_ATTACHMENT_H_

#include <string>
#include <vector>

#include "core/utils/coding_interface.h"

namespace brixo {

// The rich card a message can carry.
class Attachment : public CodingInterface {
 public:
  struct Field {
    std::string title;
    std::string value;
    bool is_short = false;
  };

  Attachment() = default;

  // Appends the text's fields to those already held. A title link is read
  // only with a title, author icon and link only with an author name.
  bool InitWithJsonOrDie(const std::string& json) override;
  // Cards are never written back.
  std::string ToJson() const override;

  const std::vector<Field>& fields() const { return fields_; }
  const std::string& fallback() const { return fallback_; }
  const std::string& color() const { return color_; }
  const std::string& pretext() const { return pretext_; }
  const std::string& author_name() const { return author_name_; }
  const std::string& author_link() const { return author_link_; }
  const std::string& author_icon() const { return author_icon_; }
  const std::string& title() const { return title_; }
  const std::string& title_link() const { return title_link_; }
  const std::string& text() const { return text_; }
  const std::string& image_url() const { return image_url_; }

 private:
  std::vector<Field> fields_;
  std::string fallback_;
  std::string color_;
  std::string pretext_;
  std::string author_name_;
  std::string author_link_;
  std::string author_icon_;
  std::string title_;
  std::string title_link_;
  std::string text_;
  std::string image_url_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_CHAT_ATTACHMENT_H_
