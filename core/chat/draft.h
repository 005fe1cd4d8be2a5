#ifndef BRIXO_CORE_CHAT_DRAFT_H_
#define BRIXO_CORE_CHAT_DRAFT_H_

#include <cstdint>
#include <string>

namespace brixo {

// The unsent text of one conversation.
class Draft {
 public:
  Draft(std::string channel_id, std::string draft_text, long created_at);
  virtual ~Draft() = default;
  Draft(const Draft&) = default;
  Draft& operator=(const Draft&) = default;

  std::string channelID;
  std::string text;
  int64_t createdAt = 0;
};

}  // namespace brixo

#endif  // BRIXO_CORE_CHAT_DRAFT_H_
