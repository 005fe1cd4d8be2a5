#include "core/xmpp/pong.h"

#include "core/xmpp/stanza_document.h"

namespace brixo {

bool Pong::InitWithXmppXmlOrDie(const std::string& xml) {
  StanzaDocument document;
  const tinyxml2::XMLElement* iq = document.ParseRoot(xml, "iq");
  if (iq == nullptr) return false;
  const std::string type = StanzaDocument::Attribute(*iq, "type");
  if (type == "result") {
    type_ = kResult;
  } else if (type == "error") {
    type_ = kError;
  } else {
    return false;
  }
  if (const char* id = iq->Attribute("id")) id_ = id;
  return true;
}

}  // namespace brixo
