#include "core/xmpp/pong.h"

#include <gloox/tag.h>

#include <memory>

#include "core/xmpp/received_stanza.h"

namespace brixo {

bool Pong::InitWithXmppXmlOrDie(const std::string& xml) {
  const std::unique_ptr<gloox::Tag> iq = ReceivedStanza::Parse(xml);
  return iq != nullptr && InitWithStanza(*iq);
}

bool Pong::InitWithStanza(const gloox::Tag& iq) {
  if (iq.name() != "iq") return false;
  const std::string& type = ReceivedStanza::Attribute(iq, "type");
  if (type == "result") {
    type_ = kResult;
  } else if (type == "error") {
    type_ = kError;
  } else {
    return false;
  }
  if (auto id = ReceivedStanza::AttributeIfPresent(iq, "id")) id_ = std::move(*id);
  return true;
}

}  // namespace brixo
