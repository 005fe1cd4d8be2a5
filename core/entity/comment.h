#ifndef BRIXO_CORE_ENTITY_COMMENT_H_
#define BRIXO_CORE_ENTITY_COMMENT_H_

#include <cstdint>
#include <string>

#include "core/utils/coding_interface.h"

namespace brixo {

// A comment on a file.
class Comment : public CodingInterface {
 public:
  Comment() = default;
  Comment(const std::string& creator, int64_t created_at, const std::string& content);

  bool InitWithJsonOrDie(const std::string& json) override;
  // The same reading from a value already parsed.
  bool InitWithJsonValue(const Json& object);
  std::string ToJson() const override;

  const std::string& creator() const { return creator_; }
  int64_t created_at() const { return created_at_; }
  const std::string& content() const { return content_; }

 private:
  std::string creator_;
  int64_t created_at_ = 0;
  std::string content_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_ENTITY_COMMENT_H_
