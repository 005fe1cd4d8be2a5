#ifndef BRIXO_CORE_XMPP_STANZA_DOCUMENT_H_
#define BRIXO_CORE_XMPP_STANZA_DOCUMENT_H_

#include <tinyxml2.h>

#include <string>

namespace brixo {

// The XML document of one stanza that the core writes itself: printed
// indented without a declaration since the text goes into the stream as it
// is. Received stanzas are read from the XML library's parse
// (ReceivedStanza).
class StanzaDocument {
 public:
  StanzaDocument();
  StanzaDocument(const StanzaDocument&) = delete;
  StanzaDocument& operator=(const StanzaDocument&) = delete;

  tinyxml2::XMLElement* NewRoot(const char* name);
  // Appends a child; an empty text leaves the element empty.
  tinyxml2::XMLElement* AddChild(tinyxml2::XMLElement* parent, const char* name,
                                 const std::string& text = "");

  std::string Print() const;

 private:
  tinyxml2::XMLDocument document_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_XMPP_STANZA_DOCUMENT_H_
