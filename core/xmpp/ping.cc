#include "core/xmpp/ping.h"

#include "core/xmpp/stanza_document.h"

namespace brixo {

Ping::Ping(const std::string& from, const std::string& to, const std::string& id)
    : from_(from), to_(to), id_(id) {}

std::string Ping::ToXmppXml() const {
  StanzaDocument document;
  tinyxml2::XMLElement* iq = document.NewRoot("iq");
  iq->SetAttribute("from", from_.c_str());
  if (!to_.empty()) iq->SetAttribute("to", to_.c_str());
  iq->SetAttribute("id", id_.c_str());
  iq->SetAttribute("type", "get");
  document.AddChild(iq, "ping")->SetAttribute("xmlns", "urn:xmpp:ping");
  return document.Print();
}

}  // namespace brixo
