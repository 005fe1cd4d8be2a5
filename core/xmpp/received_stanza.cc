#include "core/xmpp/received_stanza.h"

#include <gloox/parser.h>
#include <gloox/tag.h>
#include <gloox/taghandler.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "core/xmpp/stanza_guard.h"
#include "core/xmpp/xml_line_ends.h"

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

// The text of the XML library's own printing of an element: its markup
// left out, the five escapes it writes undone.
std::string TextOfPrinted(const std::string& xml) {
  static const std::pair<std::string_view, char> kEscapes[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}, {"&quot;", '"'}};
  std::string text;
  for (size_t i = 0; i < xml.size();) {
    if (xml[i] == '<') {
      i = xml.find('>', i);
      i = i == std::string::npos ? xml.size() : i + 1;
      continue;
    }
    const auto escape = std::find_if(std::begin(kEscapes), std::end(kEscapes), [&](const auto& e) {
      return xml.compare(i, e.first.size(), e.first) == 0;
    });
    if (xml[i] == '&' && escape != std::end(kEscapes)) {
      text += escape->second;
      i += escape->first.size();
    } else {
      text += xml[i++];
    }
  }
  return text;
}

// The element's text as XML reads it: the texts of all its descendants in
// document order, so "x<i>in</i>y" is "xiny". The library keeps the order
// of text and elements to itself; an element with children, which no
// ordinary message has, is read from its printing.
std::string XmlText(const gloox::Tag& element) {
  if (element.children().empty()) return element.cdata();
  return TextOfPrinted(element.xml());
}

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
  XmlLineEnds().Normalize(&passed);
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
  std::string text = XmlText(*child);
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
