#ifndef BRIXO_CORE_XMPP_XML_LINE_ENDS_H_
#define BRIXO_CORE_XMPP_XML_LINE_ENDS_H_

#include <string>

namespace brixo {

// XML's end-of-line rule, which the XML library leaves out: every "\r\n" and
// every "\r" alone becomes "\n" before the text is parsed, so a received
// body ends its lines as its sender's XML meant, while a character
// reference (&#13;) still gives "\r".
class XmlLineEnds {
 public:
  // Rewrites the next bytes of a stream in place. A "\r" that ends one piece
  // and the "\n" that begins the next are one line end.
  void Normalize(std::string* data);
  // For a new stream.
  void Reset() { after_cr_ = false; }

 private:
  bool after_cr_ = false;
};

}  // namespace brixo

#endif  // BRIXO_CORE_XMPP_XML_LINE_ENDS_H_
