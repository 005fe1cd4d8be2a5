#include "core/xmpp/received_stanza.h"

#include <gloox/parser.h>
#include <gloox/tag.h>
#include <gloox/taghandler.h>

#include <limits>
#include <vector>

#include "core/xmpp/stanza_guard.h"

namespace brixo {
namespace {

// What the guard needs before a stanza: the stream it belongs to.
constexpr char kStreamHeader[] =
    "<stream:stream xmlns:stream='http://etherx.jabber.org/streams' xmlns='jabber:client'>";

// Keeps the first stanza the parser hands over.
class FirstTag : public gloox::TagHandler {
 public:
  void handleTag(gloox::Tag* tag) override {
    if (!tag_) tag_.reset(tag->clone());
  }
  std::unique_ptr<gloox::Tag> Take() { return std::move(tag_); }

 private:
  std::unique_ptr<gloox::Tag> tag_;
};

}  // namespace

std::unique_ptr<gloox::Tag> ReceivedStanza::Parse(const std::string& text) {
  const std::string header = kStreamHeader;
  StanzaGuard guard(header.size() + text.size() + 1);
  std::string passed;
  std::vector<StanzaGuard::Skip> skipped;
  if (guard.Scan(header, &passed, &skipped) != StanzaGuard::Verdict::kPass) return nullptr;
  passed.clear();
  if (guard.Scan(text, &passed, &skipped) != StanzaGuard::Verdict::kPass || !skipped.empty()) {
    return nullptr;
  }
  FirstTag first;
  gloox::Parser parser(&first);
  if (parser.feed(passed) >= 0) return nullptr;
  return first.Take();
}

const std::string& ReceivedStanza::Attribute(const gloox::Tag& stanza, const std::string& name) {
  return stanza.findAttribute(name);
}

std::optional<std::string> ReceivedStanza::AttributeIfPresent(const gloox::Tag& stanza,
                                                              const std::string& name) {
  if (!stanza.hasAttribute(name)) return std::nullopt;
  return stanza.findAttribute(name);
}

std::optional<std::string> ReceivedStanza::ChildText(const gloox::Tag& stanza,
                                                     const std::string& name) {
  const gloox::Tag* child = stanza.findChild(name);
  if (child == nullptr) return std::nullopt;
  std::string text = child->cdata();
  if (text.empty()) return std::nullopt;
  return text;
}

int64_t ReceivedStanza::LeadingDecimal(const std::string& text) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    const int digit = c - '0';
    if (value > (kMax - digit) / 10) return kMax;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace brixo
