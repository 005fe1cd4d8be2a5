#include "core/xmpp/stanza_guard.h"

#include <algorithm>

namespace brixo {
namespace {

constexpr int64_t kRootDepth = 1;
// Names are kept up to one byte past this; none compared is longer.
constexpr size_t kNameLimit = 64;
constexpr size_t kRecentLimit = 9;
constexpr std::string_view kStreamNamespace = "http://etherx.jabber.org/streams";

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The first code point gloox cannot take as a reference, and one past the last there is.
constexpr uint32_t kFirstAstral = 0x10000;
constexpr uint32_t kBeyondUnicode = 0x110000;
// gloox also fails on a longer reference, as one with leading zeros.
constexpr uint64_t kLongestReference = 10;

// A character XML allows below U+10000.
bool IsXmlBasicChar(uint32_t code) {
  return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
         (code >= 0xE000 && code <= 0xFFFD);
}

// Its UTF-8 bytes, or (below U+10000, where it may be markup) its shortest reference.
std::string Shortest(uint32_t code) {
  if (code < kFirstAstral) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string digits;
    for (; code > 0; code >>= 4) digits.insert(digits.begin(), kHex[code & 0xF]);
    return "&#x" + digits + ";";
  }
  return {static_cast<char>(0xF0 | (code >> 18)), static_cast<char>(0x80 | ((code >> 12) & 0x3F)),
          static_cast<char>(0x80 | ((code >> 6) & 0x3F)), static_cast<char>(0x80 | (code & 0x3F))};
}

// A hexadecimal digit's value, or -1.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "stream" or "PREFIX:stream", as the parser matches a stream's root.
bool IsStreamRoot(const std::string& name) {
  if (name == "stream") return true;
  const size_t colon = name.find(':');
  return colon != std::string::npos && colon > 0 &&
         name.compare(colon, std::string::npos, ":stream") == 0;
}

// The attribute that declares the namespace of the element's own prefix.
std::string NamespaceDeclarationOf(const std::string& name) {
  const size_t colon = name.find(':');
  return colon == std::string::npos ? "xmlns" : "xmlns:" + name.substr(0, colon);
}

thread_local uint64_t scans_on_this_thread = 0;

}  // namespace

uint64_t StanzaGuard::ScansOnThisThread() { return scans_on_this_thread; }

StanzaGuard::StanzaGuard(size_t max_stanza_bytes)
    : max_stanza_bytes_(max_stanza_bytes > 0 ? max_stanza_bytes : 1) {}

StanzaGuard::Verdict StanzaGuard::Scan(std::string_view data, std::string* pass,
                                       std::vector<Skip>* skipped) {
  ++scans_on_this_thread;
  if (verdict_ != Verdict::kPass) return verdict_;
  // data[0, begin) is passed on or dropped; data[begin, complete), after the
  // held bytes, may go on whole instead of byte by byte.
  size_t begin = 0;
  size_t complete = 0;
  for (size_t i = 0; i < data.size() && verdict_ == Verdict::kPass; ++i) {
    position_ = offset_ + i;
    if (skipping_) {
      SkipByte(data[i]);
      if (!skipping_) begin = complete = i + 1;
      continue;
    }
    if (const size_t run = PlainRun(data.substr(i)); run > 0) {
      i += run - 1;
      continue;
    }
    switch (PassByte(data[i])) {
      case Step::kPass:
        // A reference between stanzas goes on whole, to be rewritten.
        if (AtTopLevel() && reference_ == Reference::kNone) complete = i + 1;
        break;
      case Step::kSkip:
        Release(data.substr(begin, complete - begin), offset_ + complete, pass);
        // Nothing of a dropped stanza is kept, not even the room it took.
        std::string().swap(held_);
        rewrites_.clear();
        skipped->push_back(skip_reason_);
        begin = complete = i + 1;
        break;
      case Step::kRefuse:
        break;
      case Step::kEndClear:
        Release(data.substr(begin, i + 1 - begin), offset_ + i + 1, pass);
        dropped_after_proceed_ += data.size() - (i + 1);
        offset_ += i + 1;
        return Verdict::kPass;
    }
  }
  Release(data.substr(begin, complete - begin), offset_ + complete, pass);
  offset_ += data.size();
  if (verdict_ != Verdict::kPass) {
    std::string().swap(held_);
    rewrites_.clear();
    return verdict_;
  }
  if (!skipping_) held_.append(data.substr(complete));
  return Verdict::kPass;
}

void StanzaGuard::Release(std::string_view complete, uint64_t end, std::string* pass) {
  if (complete.empty()) return;
  const size_t at = pass->size();
  const uint64_t start = end - complete.size() - held_.size();
  pass->append(held_);
  held_.clear();
  pass->append(complete);
  const auto later = std::find_if(rewrites_.begin(), rewrites_.end(),
                                  [end](const Rewrite& rewrite) { return rewrite.end > end; });
  // From the last, so that the others' offsets stay.
  for (auto rewrite = later; rewrite != rewrites_.begin();) {
    --rewrite;
    pass->replace(at + (rewrite->begin - start), rewrite->end - rewrite->begin, rewrite->bytes);
  }
  rewrites_.erase(rewrites_.begin(), later);
}

StanzaGuard::Step StanzaGuard::PassByte(char c) {
  if (AtTopLevel()) {
    // Text between stanzas: the parser keeps none of it, but reads its references.
    if (c != '<') {
      FollowReference(c);
      return Step::kPass;
    }
    stanza_bytes_ = 0;
  }
  if (++stanza_bytes_ > max_stanza_bytes_) {
    const bool in_start_tag = state_ == State::kStartTag || state_ == State::kAttributeValue;
    const bool header =
        depth_ == 0 || (depth_ == kRootDepth && in_start_tag && name_done_ && IsStreamRoot(name_));
    if (header) return Refuse(Verdict::kHeaderTooLarge);
    const Step step = StartSkip(Skip::kTooLarge);
    return SkipByte(c) == Step::kRefuse ? Step::kRefuse : step;
  }
  switch (Lex(c)) {
    case Closed::kStartTag:
      return StartTagDone();
    case Closed::kEmptyTag:
      // Before the stream header nothing but the header may come.
      if (depth_ == 0) return Refuse(Verdict::kNotAStream);
      if (depth_ == kRootDepth) {
        stanza_name_ = name_;
        return StanzaDone();
      }
      return Step::kPass;
    case Closed::kEndTag: {
      const Step step = EndTagDone();
      return step == Step::kPass && depth_ == kRootDepth ? StanzaDone() : step;
    }
    case Closed::kNothing:
      break;
  }
  return Step::kPass;
}

size_t StanzaGuard::PlainRun(std::string_view data) {
  if (reference_ != Reference::kNone) return 0;
  std::string_view ends;
  switch (state_) {
    case State::kText:
      if (depth_ <= kRootDepth) return 0;
      ends = "<&";
      break;
    case State::kStartTag:
      // Names inside a stanza decide nothing: only a stanza's own or the
      // stream's are compared.
      if (depth_ <= kRootDepth) return 0;
      ends = "\"'>";
      break;
    case State::kAttributeValue:
      if (declaring_) return 0;
      ends = quote_ == '"' ? "\"&" : "'&";
      break;
    case State::kEndTag:
      ends = ">";
      break;
    default:
      return 0;
  }
  const size_t run = std::min(data.find_first_of(ends), data.size());
  // Over the limit, the byte that crosses it takes the long way.
  if (run == 0 || stanza_bytes_ + run > max_stanza_bytes_) return 0;
  stanza_bytes_ += run;
  last_ = data[run - 1];
  return run;
}

StanzaGuard::Step StanzaGuard::SkipByte(char c) {
  switch (Lex(c)) {
    case Closed::kStartTag:
      ++depth_;
      break;
    case Closed::kEndTag:
      if (EndTagDone() == Step::kRefuse) return Step::kRefuse;
      break;
    case Closed::kEmptyTag:
    case Closed::kNothing:
      break;
  }
  if (AtTopLevel()) skipping_ = false;
  return Step::kPass;
}

StanzaGuard::Step StanzaGuard::StartSkip(Skip why) {
  skipping_ = true;
  skip_reason_ = why;
  return Step::kSkip;
}

StanzaGuard::Step StanzaGuard::StartTagDone() {
  if (depth_ == 0) {
    if (!IsStreamHeader()) return Refuse(Verdict::kNotAStream);
    depth_ = kRootDepth;
    return Step::kPass;
  }
  // A new stream (after STARTTLS and SASL) starts over at the root; inside a
  // stanza the same name is only an element, as it is for the parser.
  if (depth_ == kRootDepth && IsStreamHeader()) return Step::kPass;
  if (depth_ == kRootDepth) stanza_name_ = name_;
  ++depth_;
  return depth_ - kRootDepth > kMaxDepth ? StartSkip(Skip::kTooDeep) : Step::kPass;
}

StanzaGuard::Step StanzaGuard::EndTagDone() {
  if (depth_ <= kRootDepth) return Refuse(Verdict::kStreamClosed);
  --depth_;
  return Step::kPass;
}

StanzaGuard::Step StanzaGuard::StanzaDone() {
  constexpr std::string_view kProceed = "proceed";
  const std::string_view name(stanza_name_);
  const size_t colon = name.find(':');
  const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
  if (!in_clear_ || local != kProceed) return Step::kPass;
  in_clear_ = false;
  return Step::kEndClear;
}

StanzaGuard::Step StanzaGuard::Refuse(Verdict verdict) {
  verdict_ = verdict;
  return Step::kRefuse;
}

StanzaGuard::Closed StanzaGuard::Lex(char c) {
  Closed closed = Closed::kNothing;
  if (state_ == State::kText || state_ == State::kAttributeValue) FollowReference(c);
  switch (state_) {
    case State::kText:
      if (c == '<') state_ = State::kTagOpen;
      break;
    case State::kTagOpen:
      OpenTag(c);
      break;
    case State::kStartTag:
      if (c == '>') {
        state_ = State::kText;
        closed = last_ == '/' ? Closed::kEmptyTag : Closed::kStartTag;
      } else {
        LexStartTag(c);
      }
      break;
    case State::kAttributeValue:
      LexAttributeValue(c);
      break;
    case State::kEndTag:
      if (c == '>') {
        state_ = State::kText;
        closed = Closed::kEndTag;
      }
      break;
    case State::kMarkup:
      LexMarkup(c);
      break;
    case State::kInstruction:
    case State::kComment:
    case State::kCData:
      recent_ += c;
      if (recent_.size() > kRecentLimit) recent_.erase(0, recent_.size() - kRecentLimit);
      if ((state_ == State::kInstruction && EndsWith("?>")) ||
          (state_ == State::kComment && EndsWith("-->")) ||
          (state_ == State::kCData && EndsWith("]]>"))) {
        state_ = State::kText;
      }
      break;
    case State::kDeclaration:
      if (c == '>') state_ = State::kText;
      break;
  }
  last_ = c;
  return closed;
}

void StanzaGuard::OpenTag(char c) {
  name_.clear();
  name_done_ = false;
  attribute_.clear();
  attribute_done_ = false;
  stream_namespace_ = false;
  if (c == '/') {
    state_ = State::kEndTag;
  } else if (c == '?') {
    recent_.clear();
    state_ = State::kInstruction;
  } else if (c == '!') {
    recent_.clear();
    state_ = State::kMarkup;
  } else {
    name_ += c;
    state_ = State::kStartTag;
  }
}

void StanzaGuard::LexStartTag(char c) {
  if (c == '"' || c == '\'') {
    quote_ = c;
    state_ = State::kAttributeValue;
    declaring_ = name_done_ && name_.size() <= kNameLimit && IsStreamRoot(name_) &&
                 attribute_ == NamespaceDeclarationOf(name_);
    value_.clear();
    return;
  }
  if (IsXmlSpace(c) || c == '/' || c == '=') {
    attribute_done_ = name_done_;
    name_done_ = true;
    return;
  }
  if (!name_done_) {
    if (name_.size() <= kNameLimit) name_ += c;
    return;
  }
  if (attribute_done_) {
    attribute_.clear();
    attribute_done_ = false;
  }
  if (attribute_.size() <= kNameLimit) attribute_ += c;
}

void StanzaGuard::LexAttributeValue(char c) {
  if (c == quote_) {
    state_ = State::kStartTag;
    attribute_done_ = true;
    // The last declaration counts, as for the parser. A value the parser
    // would decode first ("&#115;") is not taken for the namespace: the
    // stanza is then watched as one, which is the safe side.
    if (declaring_) stream_namespace_ = value_ == kStreamNamespace;
    declaring_ = false;
    return;
  }
  if (declaring_ && value_.size() <= kStreamNamespace.size()) value_ += c;
}

// After "<!": a comment, a CDATA section or a declaration.
void StanzaGuard::LexMarkup(char c) {
  recent_ += c;
  static constexpr std::string_view kComment = "--";
  static constexpr std::string_view kCData = "[CDATA[";
  if (recent_ == kComment) {
    recent_.clear();
    state_ = State::kComment;
  } else if (recent_ == kCData) {
    recent_.clear();
    state_ = State::kCData;
  } else if (!kComment.starts_with(recent_) && !kCData.starts_with(recent_)) {
    state_ = c == '>' ? State::kText : State::kDeclaration;
  }
}

void StanzaGuard::FollowReference(char c) {
  if (reference_ != Reference::kNone && ContinueReference(c)) return;
  reference_ = c == '&' ? Reference::kAmpersand : Reference::kNone;
  reference_begin_ = position_;
  reference_value_ = 0;
}

bool StanzaGuard::ContinueReference(char c) {
  if (c == ';' && (reference_ == Reference::kDecimal || reference_ == Reference::kHex)) {
    EndReference();
    return true;
  }
  int digit = -1;
  uint32_t base = 10;
  switch (reference_) {
    case Reference::kAmpersand:
      if (c == '#') reference_ = Reference::kHash;
      return c == '#';
    case Reference::kHash:
      // gloox takes "&#X" for "&#x", as it does below U+10000.
      if (c == 'x' || c == 'X') {
        reference_ = Reference::kHex;
        return true;
      }
      reference_ = Reference::kDecimal;
      [[fallthrough]];
    case Reference::kDecimal:
      digit = c >= '0' && c <= '9' ? c - '0' : -1;
      break;
    case Reference::kHex:
      digit = HexDigit(c);
      base = 16;
      break;
    case Reference::kNone:
      return false;
  }
  if (digit < 0) return false;
  // Leading zeros are allowed, so the digits have no bound; the value stops past Unicode.
  reference_value_ = static_cast<uint32_t>(
      std::min<uint64_t>(uint64_t{reference_value_} * base + digit, kBeyondUnicode));
  return true;
}

void StanzaGuard::EndReference() {
  reference_ = Reference::kNone;
  const uint32_t code = reference_value_;
  const uint64_t end = position_ + 1;
  const bool astral = code >= kFirstAstral && code < kBeyondUnicode;
  const bool long_basic = end - reference_begin_ > kLongestReference && IsXmlBasicChar(code);
  if (skipping_ || (!astral && !long_basic)) return;
  rewrites_.push_back(Rewrite{reference_begin_, end, Shortest(code)});
}

bool StanzaGuard::AtTopLevel() const { return state_ == State::kText && depth_ <= kRootDepth; }

bool StanzaGuard::IsStreamHeader() const {
  return name_.size() <= kNameLimit && IsStreamRoot(name_) && stream_namespace_;
}

bool StanzaGuard::EndsWith(std::string_view tail) const {
  return std::string_view(recent_).ends_with(tail);
}

}  // namespace brixo
