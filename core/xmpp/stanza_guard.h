#ifndef BRIXO_CORE_XMPP_STANZA_GUARD_H_
#define BRIXO_CORE_XMPP_STANZA_GUARD_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace brixo {

// Watches the raw XML stream before the XML library parses it. gloox builds,
// renders and frees stanzas recursively and holds each one whole, so a
// hostile server could overflow the stack with deep nesting or fill memory
// with one huge stanza; both are refused here, and the end of the stream is
// seen at once.
class StanzaGuard {
 public:
  enum class Verdict { kPass, kTooDeep, kTooLarge, kStreamClosed };

  // Levels of one stanza, counted from the stanza element itself.
  static constexpr int kMaxDepth = 64;
  static constexpr size_t kMaxStanzaBytes = 1024 * 1024;

  // Scans the next bytes of the stream and appends to `*pass` what may go on
  // to the parser: text as it comes, a tag, comment or the like only once it
  // is complete, so that the parser is never left inside one when the stream
  // is refused. Once refused, nothing more passes until Reset.
  Verdict Scan(std::string_view data, std::string* pass);
  // For a new connection.
  void Reset() { *this = StanzaGuard(); }

 private:
  enum class State {
    kText,
    kTagOpen,
    kStartTag,
    kAttributeValue,
    kEndTag,
    kInstruction,
    kMarkup,
    kComment,
    kCData,
    kDeclaration,
  };

  Verdict Step(char c);
  Verdict StartTagDone();
  Verdict EndTagDone();
  void StepMarkup(char c);
  bool EndsWith(std::string_view tail) const;

  State state_ = State::kText;
  // 1 inside the stream's root element, 2 inside a stanza, and so on.
  int depth_ = 0;
  size_t stanza_bytes_ = 0;
  std::string name_;
  bool name_done_ = false;
  char quote_ = 0;
  char last_ = 0;
  // The last few bytes inside a comment, CDATA section or instruction.
  std::string recent_;
  // The markup begun and not yet complete.
  std::string markup_;
  Verdict verdict_ = Verdict::kPass;
};

}  // namespace brixo

#endif  // BRIXO_CORE_XMPP_STANZA_GUARD_H_
