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
        if (AtTopLevel()) complete = i + 1;
        break;
      case Step::kSkip:
        Release(data.substr(begin, complete - begin), pass);
        // Nothing of a dropped stanza is kept, not even the room it took.
        std::string().swap(held_);
        skipped->push_back(skip_reason_);
        begin = complete = i + 1;
        break;
      case Step::kRefuse:
        break;
    }
  }
  Release(data.substr(begin, complete - begin), pass);
  if (verdict_ != Verdict::kPass) {
    std::string().swap(held_);
    return verdict_;
  }
  if (!skipping_) held_.append(data.substr(complete));
  return Verdict::kPass;
}

void StanzaGuard::Release(std::string_view complete, std::string* pass) {
  if (complete.empty()) return;
  pass->append(held_);
  held_.clear();
  pass->append(complete);
}

StanzaGuard::Step StanzaGuard::PassByte(char c) {
  if (AtTopLevel()) {
    // Text between stanzas: the parser keeps none of it.
    if (c != '<') return Step::kPass;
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
      return depth_ == 0 ? Refuse(Verdict::kNotAStream) : Step::kPass;
    case Closed::kEndTag:
      return EndTagDone();
    case Closed::kNothing:
      break;
  }
  return Step::kPass;
}

size_t StanzaGuard::PlainRun(std::string_view data) {
  std::string_view ends;
  switch (state_) {
    case State::kText:
      if (depth_ <= kRootDepth) return 0;
      ends = "<";
      break;
    case State::kStartTag:
      // Names inside a stanza decide nothing: only a stanza's own or the
      // stream's are compared.
      if (depth_ <= kRootDepth) return 0;
      ends = "\"'>";
      break;
    case State::kAttributeValue:
      if (declaring_) return 0;
      ends = std::string_view(&quote_, 1);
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
  ++depth_;
  return depth_ - kRootDepth > kMaxDepth ? StartSkip(Skip::kTooDeep) : Step::kPass;
}

StanzaGuard::Step StanzaGuard::EndTagDone() {
  if (depth_ <= kRootDepth) return Refuse(Verdict::kStreamClosed);
  --depth_;
  return Step::kPass;
}

StanzaGuard::Step StanzaGuard::Refuse(Verdict verdict) {
  verdict_ = verdict;
  return Step::kRefuse;
}

StanzaGuard::Closed StanzaGuard::Lex(char c) {
  Closed closed = Closed::kNothing;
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

bool StanzaGuard::AtTopLevel() const { return state_ == State::kText && depth_ <= kRootDepth; }

bool StanzaGuard::IsStreamHeader() const {
  return name_.size() <= kNameLimit && IsStreamRoot(name_) && stream_namespace_;
}

bool StanzaGuard::EndsWith(std::string_view tail) const {
  return std::string_view(recent_).ends_with(tail);
}

}  // namespace brixo
