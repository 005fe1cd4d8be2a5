#ifndef BRIXO_CORE_CHAT_MESSAGE_FORMATTER_H_
#define BRIXO_CORE_CHAT_MESSAGE_FORMATTER_H_

#include <memory>
#include <string>
#include <vector>

#include "core/chat/message_checking_result.h"

namespace brixo {

// Finds the markup tokens of a message text: "[target|display]" brackets,
// "*bold*" spans and "#rrggbb" colours. Runs on the receive thread over text
// that other users choose, so the scan is one linear pass with no recursion.
class MessageFormatter {
 public:
  MessageFormatter() = default;
  virtual ~MessageFormatter() = default;

  // Holders keep the formatter alive across a purge.
  static std::shared_ptr<const MessageFormatter> SharedFormatter();
  static void PurgeSharedFormatter();

  // The tokens in text order, with byte offsets into `text`.
  std::vector<std::unique_ptr<MessageCheckingResult>> ReadFormattedMessage(
      const std::string& text) const;
  MessageCheckingResult::CheckingType CheckingTypeFromMessage(const std::string& token) const;
  // `text` with every token replaced by its display string.
  std::string ExtractDisplayString(const std::string& text) const;
  // The mention token of a user, named as the current session's cache has
  // it; a user not cached is named by the uid.
  std::string FormatUserAtStringByUser(const std::string& uid) const;
};

}  // namespace brixo

#endif  // BRIXO_CORE_CHAT_MESSAGE_FORMATTER_H_
