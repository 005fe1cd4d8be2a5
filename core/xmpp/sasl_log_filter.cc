#include "core/xmpp/sasl_log_filter.h"

#include <array>

namespace brixo {
namespace {

constexpr std::array<std::string_view, 4> kSaslElements = {"auth", "challenge", "response",
                                                           "success"};

// Where the start tag of `name` at `open` ends (at its '>'), or npos when
// `open` starts another element or the tag is cut.
size_t StartTagEnd(std::string_view text, size_t open, std::string_view name) {
  const size_t after_name = open + 1 + name.size();
  if (text.compare(open + 1, name.size(), name) != 0 || after_name >= text.size()) {
    return std::string_view::npos;
  }
  const char next = text[after_name];
  if (next != ' ' && next != '>' && next != '/' && next != '\t' && next != '\n' && next != '\r') {
    return std::string_view::npos;
  }
  return text.find('>', after_name);
}

// Appends the SASL element at `open` with its body replaced and returns the
// index after it; npos when no SASL element with a body starts there.
size_t AppendRedacted(std::string_view text, size_t open, std::string* out) {
  for (const std::string_view name : kSaslElements) {
    const size_t body = StartTagEnd(text, open, name);
    if (body == std::string_view::npos || text[body - 1] == '/') continue;
    const std::string close = "</" + std::string(name) + ">";
    const size_t end = text.find(close, body + 1);
    // A cut element hides everything after its start tag.
    const size_t length = (end == std::string_view::npos ? text.size() : end) - body - 1;
    *out += text.substr(open, body + 1 - open);
    *out += "[" + std::to_string(length) + " bytes]";
    if (end == std::string_view::npos) return text.size();
    *out += close;
    return end + close.size();
  }
  return std::string_view::npos;
}

}  // namespace

std::string WithoutSaslPayloads(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    const size_t open = text.find('<', at);
    if (open == std::string_view::npos) break;
    out += text.substr(at, open - at);
    const size_t next = AppendRedacted(text, open, &out);
    if (next == std::string_view::npos) {
      out += '<';
      at = open + 1;
    } else {
      at = next;
    }
  }
  if (at < text.size()) out += text.substr(at);
  return out;
}

}  // namespace brixo
