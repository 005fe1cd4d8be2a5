#include "core/xmpp/xml_line_ends.h"

namespace brixo {

void XmlLineEnds::Normalize(std::string* data) {
  // Most pieces hold no "\r" and leave as they came.
  if (!after_cr_ && data->find('\r') == std::string::npos) return;
  size_t out = 0;
  for (const char c : *data) {
    const bool skip = after_cr_ && c == '\n';
    after_cr_ = c == '\r';
    if (!skip) (*data)[out++] = after_cr_ ? '\n' : c;
  }
  data->resize(out);
}

}  // namespace brixo
