#ifndef BRIXO_CORE_XMPP_STANZA_DOCUMENT_H_
#define BRIXO_CORE_XMPP_STANZA_DOCUMENT_H_

#include <tinyxml2.h>

#include <cstdint>
#include <optional>
#include <string>

namespace brixo {

// The XML document of one stanza that the core reads or writes itself:
// entities processed, white space kept, printed indented without a declaration
// since the text goes into the stream as it is.
class StanzaDocument {
 public:
  StanzaDocument();
  StanzaDocument(const StanzaDocument&) = delete;
  StanzaDocument& operator=(const StanzaDocument&) = delete;

  // The root element when `text` parses and its root is named `name`, else null.
  const tinyxml2::XMLElement* ParseRoot(const std::string& text, const char* name);

  tinyxml2::XMLElement* NewRoot(const char* name);
  // Appends a child; an empty text leaves the element empty.
  tinyxml2::XMLElement* AddChild(tinyxml2::XMLElement* parent, const char* name,
                                 const std::string& text = "");

  std::string Print() const;

  // The attribute's value; empty when it is missing.
  static std::string Attribute(const tinyxml2::XMLElement& element, const char* name);
  // The text of the first child of that name, when it is there and holds text.
  static std::optional<std::string> ChildText(const tinyxml2::XMLElement& element,
                                              const char* name);
  // The leading decimal digits; none give 0, a value past int64 saturates.
  static int64_t LeadingDecimal(const std::string& text);

 private:
  tinyxml2::XMLDocument document_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_XMPP_STANZA_DOCUMENT_H_
