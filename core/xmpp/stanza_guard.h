#ifndef BRIXO_CORE_XMPP_STANZA_GUARD_H_
#define BRIXO_CORE_XMPP_STANZA_GUARD_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brixo {

// Watches the raw XML stream before the XML library parses it. gloox builds,
// renders and frees stanzas recursively and holds each one whole, so a
// stanza nested too deep would overflow the stack and a huge one fill memory.
// Such a stanza is dropped as it arrives, keeping only a depth count, and the
// stream goes on with the next one: whoever can get a stanza to us (any peer,
// through the server) must not be able to cut the connection with it. What
// breaks the stream itself (its end, a stream header over the limit, or no
// stream header at all) refuses it.
//
// gloox also fails on a character reference above U+FFFF (as "&#x1F600;")
// or longer than ten bytes (as "&#x00000041;"), well-formed as they are, and
// ends the stream: in text and attribute values, the first reach it as their
// UTF-8 bytes instead and the second as their shortest reference.
class StanzaGuard {
 public:
  enum class Verdict { kPass, kHeaderTooLarge, kNotAStream, kStreamClosed };
  enum class Skip { kTooDeep, kTooLarge };

  // Levels of one stanza, counted from the stanza element itself.
  static constexpr int kMaxDepth = 64;
  static constexpr size_t kMaxStanzaBytes = 1024 * 1024;

  // `max_stanza_bytes` (at least 1) is settable for the fuzzer, which would
  // not reach a mebibyte.
  explicit StanzaGuard(size_t max_stanza_bytes = kMaxStanzaBytes);

  // Scans the next bytes of the stream and appends to `*pass` what may go on
  // to the parser: text between stanzas as it comes, a stanza (or a stream
  // header) only once it is complete and within the limits, so that the
  // parser never holds part of one that is dropped later. Appends to
  // `*skipped` why each stanza whose skip began in these bytes is dropped.
  // Once refused, nothing more passes until Reset.
  Verdict Scan(std::string_view data, std::string* pass, std::vector<Skip>* skipped);
  // For a new connection.
  void Reset() { *this = StanzaGuard(max_stanza_bytes_); }

  // Makes the stream in clear end with the first <proceed/>: whatever
  // follows it in the same scan was written by someone before the handshake
  // and is dropped (RFC 6120 5.4.3.3). For a client's stream before STARTTLS.
  void EndClearAtProceed() { in_clear_ = true; }
  // The bytes dropped so far that way.
  uint64_t dropped_after_proceed() const { return dropped_after_proceed_; }

  // The scans begun on the calling thread so far: what a caller's own work
  // cost in parses, which a send keeps at none.
  static uint64_t ScansOnThisThread();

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

  // Where a character reference being read is: after "&", "&#", in the
  // digits of a decimal or hexadecimal one.
  enum class Reference { kNone, kAmpersand, kHash, kDecimal, kHex };
  // A reference to write anew: the stream's bytes [begin, end).
  struct Rewrite {
    uint64_t begin;
    uint64_t end;
    std::string bytes;
  };

  // What one byte did: nothing to note, put its stanza over a limit, refused
  // the stream, or ended the stream in clear.
  enum class Step { kPass, kSkip, kRefuse, kEndClear };
  // A tag that the last byte closed.
  enum class Closed { kNothing, kStartTag, kEmptyTag, kEndTag };

  Step PassByte(char c);
  // How many of the next bytes change nothing but the stanza's size (text
  // and start tags inside a stanza, an attribute value, an end tag's name),
  // taken at once; 0 when the next byte needs a look of its own.
  size_t PlainRun(std::string_view data);
  // A byte of a stanza being dropped: only its nesting is followed.
  Step SkipByte(char c);
  Step StartSkip(Skip why);
  Step StartTagDone();
  Step EndTagDone();
  // A stanza just ended: the stream in clear ends with the first <proceed/>.
  Step StanzaDone();
  Step Refuse(Verdict verdict);
  // What passing and skipping share: where the byte leaves the markup.
  Closed Lex(char c);
  void OpenTag(char c);
  void LexStartTag(char c);
  void LexAttributeValue(char c);
  void LexMarkup(char c);
  // Between stanzas (or before the stream header), outside any markup.
  bool AtTopLevel() const;
  // A start tag whose name is a stream root's and which declares the
  // stream namespace for it, as the parser would take a stream header.
  bool IsStreamHeader() const;
  bool EndsWith(std::string_view tail) const;
  // Hands on the held bytes and `complete`, which ends at the stream's
  // offset `end`, with the references in them rewritten.
  void Release(std::string_view complete, uint64_t end, std::string* pass);
  // Follows references through text and attribute values.
  void FollowReference(char c);
  // Whether `c` goes on with (or ends) the reference being read.
  bool ContinueReference(char c);
  void EndReference();

  size_t max_stanza_bytes_;
  State state_ = State::kText;
  // 1 inside the stream's root element, 2 inside a stanza, and so on.
  int64_t depth_ = 0;
  size_t stanza_bytes_ = 0;
  bool skipping_ = false;
  Skip skip_reason_ = Skip::kTooDeep;
  Verdict verdict_ = Verdict::kPass;
  // The element name of the tag being read, up to one byte past the longest
  // name it is compared with.
  std::string name_;
  bool name_done_ = false;
  // The attribute name last read, and whether it declares the namespace of
  // the element's own prefix; whether the last such declaration named the
  // stream namespace.
  std::string attribute_;
  bool attribute_done_ = false;
  bool declaring_ = false;
  std::string value_;
  bool stream_namespace_ = false;
  char quote_ = 0;
  char last_ = 0;
  // The last few bytes inside a comment, CDATA section or instruction.
  std::string recent_;
  // The name of the stanza being read, as far as name_ keeps it.
  std::string stanza_name_;
  bool in_clear_ = false;
  uint64_t dropped_after_proceed_ = 0;
  // The bytes of the current stanza or header that earlier scans held back.
  std::string held_;
  // The stream's offset of the scan's first byte, and of the byte being read.
  uint64_t offset_ = 0;
  uint64_t position_ = 0;
  Reference reference_ = Reference::kNone;
  uint64_t reference_begin_ = 0;
  uint32_t reference_value_ = 0;
  // References found in bytes not passed on yet, in stream order.
  std::vector<Rewrite> rewrites_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_XMPP_STANZA_GUARD_H_
