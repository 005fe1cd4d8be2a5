/*
 * Turns one markup token into the text shown in its place and, for some kinds, the target it
 * points at. The kind given at construction picks the path. Most paths strip the outer bytes, cut
 * the rest at "|" and take a piece by position. Nothing is cached, so each call splits the stored
 * text again.
 */
#include "core/chat/message_checking_result.h"

#include "core/utils/string_split.h"

namespace brixo {

MessageCheckingResult::MessageCheckingResult(CheckingType type, long long location,
                                             long long length, const std::string& text)
    : checking_type_(type), location_(location), length_(length), text_(text) {}

std::string MessageCheckingResult::ExtractDisplayString() const {
  switch (checking_type_) {
    case USER:
      return ExtractFromUserStr();
    case CHANNEL:
      return ExtractFromChannelStr();
    case COMMAND:
      return ExtractFromCommandStr();
    case LINK:
      return ExtractFromLinkStr();
    case BOLD:
      return ExtractFormBlobStr();
    case HEX_COLOR:
    case OTHER:
      break;
  }
  // A colour shows unchanged, including the white-space byte the formatter may have counted into
  // the token.
  return text_;
}

// Tokens of other users may lack the "target|display" shape; they then show as typed.
std::string MessageCheckingResult::ExtractFromUserStr() const {
  const std::vector<std::string> pieces = Pieces();
  return pieces.size() == 2 ? "@" + pieces[1] : text_;
}

std::string MessageCheckingResult::ExtractFromChannelStr() const { return SecondPieceOr(text_); }

std::string MessageCheckingResult::ExtractFromCommandStr() const { return SecondPieceOr(text_); }

// Without a usable display part the brackets still go: "[home]" shows "home", while a channel
// token would keep them.
std::string MessageCheckingResult::ExtractFromLinkStr() const { return SecondPieceOr(Inside()); }

std::string MessageCheckingResult::ExtractFormBlobStr() const { return SecondPieceOr(Inside()); }

std::string MessageCheckingResult::GetLink() const {
  if (checking_type_ != LINK) return "";
  const std::vector<std::string> pieces = Pieces();
  // Three pieces give no single target, so "[help|a|b]" yields "help|a|b".
  return pieces.size() == 2 ? pieces[0] : Inside();
}

std::string MessageCheckingResult::GetUid() const { return FirstPieceIf(USER); }

std::string MessageCheckingResult::GetChannelId() const { return FirstPieceIf(CHANNEL); }

std::string MessageCheckingResult::Inside() const {
  // On empty text, substr(1) would throw.
  if (text_.size() < 2) return "";
  return text_.substr(1, text_.size() - 2);
}

std::vector<std::string> MessageCheckingResult::Pieces() const {
  return SplitNonEmpty(Inside(), '|');
}

std::string MessageCheckingResult::SecondPieceOr(const std::string& fallback) const {
  const std::vector<std::string> pieces = Pieces();
  // Dropped empties don't count: "[#c1||dev]" gives "dev", but "[#c1|]" has one piece and falls
  // back.
  return pieces.size() == 2 ? pieces[1] : fallback;
}

std::string MessageCheckingResult::FirstPieceIf(CheckingType kind) const {
  if (checking_type_ != kind) return "";
  const std::vector<std::string> pieces = Pieces();
  return pieces.empty() ? "" : pieces[0];
}

}  // namespace brixo
