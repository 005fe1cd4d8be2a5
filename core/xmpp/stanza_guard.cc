#include "core/xmpp/stanza_guard.h"

namespace brixo {
namespace {

constexpr int kRootDepth = 1;
constexpr size_t kNameLimit = 64;
constexpr size_t kRecentLimit = 9;

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsStreamRoot(const std::string& name) {
  return name == "stream" || (name.size() > 7 && name.ends_with(":stream"));
}

}  // namespace

StanzaGuard::Verdict StanzaGuard::Scan(std::string_view data, std::string* pass) {
  if (verdict_ != Verdict::kPass) return verdict_;
  // data[0, complete) ends outside any markup: it goes on whole, after the
  // markup an earlier scan held back, instead of byte by byte.
  size_t complete = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    verdict_ = Step(data[i]);
    if (verdict_ != Verdict::kPass) break;
    if (state_ == State::kText) complete = i + 1;
  }
  if (complete > 0) {
    *pass += markup_;
    pass->append(data.substr(0, complete));
    markup_.clear();
  }
  if (verdict_ != Verdict::kPass) {
    markup_.clear();
    return verdict_;
  }
  markup_.append(data.substr(complete));
  return Verdict::kPass;
}

StanzaGuard::Verdict StanzaGuard::Step(char c) {
  // Text between stanzas counts toward the next one: the parser keeps it too.
  if (++stanza_bytes_ > kMaxStanzaBytes) return Verdict::kTooLarge;
  switch (state_) {
    case State::kText:
      if (c == '<') state_ = State::kTagOpen;
      break;
    case State::kTagOpen:
      name_.clear();
      name_done_ = false;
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
      break;
    case State::kStartTag:
      if (c == '>') {
        state_ = State::kText;
        const Verdict verdict = StartTagDone();
        last_ = c;
        return verdict;
      }
      if (c == '"' || c == '\'') {
        quote_ = c;
        state_ = State::kAttributeValue;
      }
      if (IsXmlSpace(c) || c == '/') name_done_ = true;
      if (!name_done_ && name_.size() < kNameLimit) name_ += c;
      break;
    case State::kAttributeValue:
      if (c == quote_) state_ = State::kStartTag;
      break;
    case State::kEndTag:
      if (c == '>') {
        state_ = State::kText;
        return EndTagDone();
      }
      if (IsXmlSpace(c)) name_done_ = true;
      if (!name_done_ && name_.size() < kNameLimit) name_ += c;
      break;
    case State::kMarkup:
      StepMarkup(c);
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
  return Verdict::kPass;
}

// After "<!": a comment, a CDATA section or a declaration.
void StanzaGuard::StepMarkup(char c) {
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

StanzaGuard::Verdict StanzaGuard::StartTagDone() {
  if (last_ == '/') {
    if (depth_ == kRootDepth) stanza_bytes_ = 0;
    return Verdict::kPass;
  }
  if (depth_ == 0 || IsStreamRoot(name_)) {
    // A new stream (also after STARTTLS and SASL) starts over at the root.
    depth_ = kRootDepth;
    stanza_bytes_ = 0;
    return Verdict::kPass;
  }
  ++depth_;
  return depth_ - kRootDepth > kMaxDepth ? Verdict::kTooDeep : Verdict::kPass;
}

StanzaGuard::Verdict StanzaGuard::EndTagDone() {
  if (depth_ <= kRootDepth) return Verdict::kStreamClosed;
  --depth_;
  if (depth_ == kRootDepth) stanza_bytes_ = 0;
  return Verdict::kPass;
}

bool StanzaGuard::EndsWith(std::string_view tail) const {
  return std::string_view(recent_).ends_with(tail);
}

}  // namespace brixo
