#include "core/chat/message_formatter.h"

#include <mutex>
#include <string_view>

#include "core/director/director.h"
#include "core/user/user_manager.h"
#include "core/utils/next_closer.h"

namespace brixo {
namespace {

constexpr size_t kColourDigits = 6;

std::mutex shared_formatter_mutex;
std::shared_ptr<const MessageFormatter> shared_formatter;

using ByteCloser = NextCloser<char>;

// The colour class is the range 0-9, a-f and A-f, which also admits "[\]^_`".
bool IsColourDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'f');
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool CanStartToken(char c, const ByteCloser& bracket, const ByteCloser& star) {
  if (c == '[') return !bracket.Exhausted();
  if (c == '*') return !star.Exhausted();
  return c == '#';
}

size_t NextTokenStart(std::string_view text, size_t from, const ByteCloser& bracket,
                      const ByteCloser& star) {
  for (size_t at = from; at < text.size(); ++at) {
    if (CanStartToken(text[at], bracket, star)) return at;
  }
  return std::string_view::npos;
}

// An opener, at least one other byte, then the first closer after it.
size_t EnclosedLength(std::string_view text, size_t at, ByteCloser* closer) {
  if (at + 1 < text.size() && text[at + 1] == closer->closer()) return 0;
  const size_t close = closer->From(text, at + 1);
  if (close == std::string_view::npos || close == at + 1) return 0;
  return close - at + 1;
}

// Where to look after no token started at `at`. Inside a run of stars no
// position but the last can open a bold span, so the run is stepped over.
size_t NextStartAfterMiss(std::string_view text, size_t at) {
  size_t next = at + 1;
  if (text[at] != '*') return next;
  while (next + 1 < text.size() && text[next] == '*' && text[next + 1] == '*') ++next;
  return next;
}

// "#", six colour digits, then one white-space byte (part of the token) or the end.
size_t ColourLength(std::string_view text, size_t at) {
  const size_t digits_end = at + 1 + kColourDigits;
  if (digits_end > text.size()) return 0;
  for (size_t i = at + 1; i < digits_end; ++i) {
    if (!IsColourDigit(text[i])) return 0;
  }
  if (digits_end == text.size()) return digits_end - at;
  return IsSpace(text[digits_end]) ? digits_end - at + 1 : 0;
}

}  // namespace

std::shared_ptr<const MessageFormatter> MessageFormatter::SharedFormatter() {
  const std::lock_guard<std::mutex> lock(shared_formatter_mutex);
  if (!shared_formatter) shared_formatter = std::make_shared<const MessageFormatter>();
  return shared_formatter;
}

void MessageFormatter::PurgeSharedFormatter() {
  const std::lock_guard<std::mutex> lock(shared_formatter_mutex);
  shared_formatter.reset();
}

std::vector<std::unique_ptr<MessageCheckingResult>> MessageFormatter::ReadFormattedMessage(
    const std::string& text) const {
  std::vector<std::unique_ptr<MessageCheckingResult>> results;
  const std::string_view view(text);
  ByteCloser bracket(']');
  ByteCloser star('*');
  size_t at = 0;
  while ((at = NextTokenStart(view, at, bracket, star)) != std::string_view::npos) {
    size_t length = 0;
    if (view[at] == '[') {
      length = EnclosedLength(view, at, &bracket);
    } else if (view[at] == '*') {
      length = EnclosedLength(view, at, &star);
    } else {
      length = ColourLength(view, at);
    }
    if (length == 0) {
      at = NextStartAfterMiss(view, at);
      continue;
    }
    const std::string token(view.substr(at, length));
    results.push_back(std::make_unique<MessageCheckingResult>(
        CheckingTypeFromMessage(token), static_cast<long long>(at), static_cast<long long>(length),
        token));
    at += length;
  }
  return results;
}

MessageCheckingResult::CheckingType MessageFormatter::CheckingTypeFromMessage(
    const std::string& token) const {
  if (token.size() >= 2) {
    switch (token[1]) {
      case '!':
        return MessageCheckingResult::COMMAND;
      case '#':
        return MessageCheckingResult::CHANNEL;
      case '@':
        return MessageCheckingResult::USER;
      case 'h':
        return MessageCheckingResult::LINK;
      default:
        break;
    }
  }
  if (!token.empty() && token[0] == '*') return MessageCheckingResult::BOLD;
  if (!token.empty() && token[0] == '#') return MessageCheckingResult::HEX_COLOR;
  return MessageCheckingResult::OTHER;
}

// Each token is replaced where it was found. Searching the growing copy from
// its start instead would be quadratic on long texts and could hit an earlier
// display string that happens to spell the same token.
std::string MessageFormatter::ExtractDisplayString(const std::string& text) const {
  std::string display;
  display.reserve(text.size());
  size_t copied = 0;
  for (const auto& result : ReadFormattedMessage(text)) {
    const auto location = static_cast<size_t>(result->location());
    display.append(text, copied, location - copied);
    display += result->ExtractDisplayString();
    copied = location + static_cast<size_t>(result->length());
  }
  display.append(text, copied);
  return display;
}

std::string MessageFormatter::FormatUserAtStringByUser(const std::string& uid) const {
  // Held for the lookup, since a session change may come from another thread.
  const std::shared_ptr<Director> director = Director::SharedDefaultDirector();
  const std::unique_ptr<User> user =
      director ? director->user_manager()->FetchUserFromCacheByUid(uid) : nullptr;
  return "[@" + uid + "|" + (user ? user->display_name() : uid) + "]";
}

}  // namespace brixo
