#ifndef BRIXO_CORE_CHAT_MESSAGE_CHECKING_RESULT_H_
#define BRIXO_CORE_CHAT_MESSAGE_CHECKING_RESULT_H_

#include <cstdint>
#include <string>
#include <vector>

namespace brixo {

// One markup token found in a message text, located by byte offsets.
class MessageCheckingResult {
 public:
  enum CheckingType : int32_t {
    LINK = 0,
    USER = 1,
    CHANNEL = 2,
    COMMAND = 3,
    BOLD = 4,
    HEX_COLOR = 5,
    OTHER = 6,
  };

  MessageCheckingResult(CheckingType type, long long location, long long length,
                        const std::string& text);
  virtual ~MessageCheckingResult() = default;

  CheckingType checking_type() const { return checking_type_; }
  long long location() const { return location_; }
  long long length() const { return length_; }
  const std::string& text() const { return text_; }

  // What the token shows in place of its markup.
  std::string ExtractDisplayString() const;
  std::string ExtractFromUserStr() const;
  std::string ExtractFromChannelStr() const;
  std::string ExtractFromCommandStr() const;
  std::string ExtractFromLinkStr() const;
  // The bold one.
  std::string ExtractFormBlobStr() const;

  // Targets; empty for a token of another kind.
  std::string GetLink() const;
  std::string GetUid() const;
  std::string GetChannelId() const;

 private:
  // The token without its first and last byte.
  std::string Inside() const;
  // The inside cut at every "|", empty pieces dropped.
  std::vector<std::string> Pieces() const;
  // The second of exactly two pieces, else `fallback`.
  std::string SecondPieceOr(const std::string& fallback) const;
  // The first piece of a token of `kind`, else empty.
  std::string FirstPieceIf(CheckingType kind) const;

  CheckingType checking_type_;
  long long location_;
  long long length_;
  std::string text_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_CHAT_MESSAGE_CHECKING_RESULT_H_
