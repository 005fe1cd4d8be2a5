/*
 * Builds one stanza as a tinyxml2 tree whose elements the document owns, so returned pointers are
 * valid only while it lives.
 */
#include "core/xmpp/stanza_document.h"

namespace brixo {

// With entity processing on, characters such as "<" in text are escaped when printed.
StanzaDocument::StanzaDocument() : document_(true, tinyxml2::PRESERVE_WHITESPACE) {}

tinyxml2::XMLElement* StanzaDocument::NewRoot(const char* name) {
  tinyxml2::XMLElement* root = document_.NewElement(name);
  document_.InsertEndChild(root);
  return root;
}

tinyxml2::XMLElement* StanzaDocument::AddChild(tinyxml2::XMLElement* parent, const char* name,
                                               const std::string& text) {
  tinyxml2::XMLElement* child = parent->InsertNewChildElement(name);
  if (!text.empty()) child->SetText(text.c_str());
  return child;
}

std::string StanzaDocument::Print() const {
  tinyxml2::XMLPrinter printer(nullptr, false);
  document_.Print(&printer);
  // CStrSize counts the terminating null, which must stay out of the string.
  return std::string(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
}

}  // namespace brixo
