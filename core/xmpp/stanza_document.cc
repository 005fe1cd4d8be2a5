#include "core/xmpp/stanza_document.h"

#include <cstring>
#include <limits>

namespace brixo {

StanzaDocument::StanzaDocument() : document_(true, tinyxml2::PRESERVE_WHITESPACE) {}

const tinyxml2::XMLElement* StanzaDocument::ParseRoot(const std::string& text, const char* name) {
  if (document_.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) return nullptr;
  const tinyxml2::XMLElement* root = document_.RootElement();
  if (root == nullptr || std::strcmp(root->Name(), name) != 0) return nullptr;
  return root;
}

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
  return std::string(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
}

std::string StanzaDocument::Attribute(const tinyxml2::XMLElement& element, const char* name) {
  const char* value = element.Attribute(name);
  return value != nullptr ? value : "";
}

std::optional<std::string> StanzaDocument::ChildText(const tinyxml2::XMLElement& element,
                                                     const char* name) {
  const tinyxml2::XMLElement* child = element.FirstChildElement(name);
  if (child == nullptr || child->GetText() == nullptr) return std::nullopt;
  return std::string(child->GetText());
}

int64_t StanzaDocument::LeadingDecimal(const std::string& text) {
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
