#include "core/xmpp/presence.h"

#include <optional>

#include "core/utils/string_split.h"
#include "core/xmpp/stanza_document.h"

namespace brixo {
namespace {

std::string UserPart(const std::string& address) {
  const std::vector<std::string> pieces = SplitNonEmpty(address, '@');
  return pieces.empty() ? "" : pieces[0];
}

std::optional<User::Status> StatusOf(const tinyxml2::XMLElement& presence) {
  if (StanzaDocument::Attribute(presence, "type") == "unavailable") return User::kStatusOffline;
  if (StanzaDocument::ChildText(presence, "priority") == "5") return User::kStatusOnline;
  const std::optional<std::string> show = StanzaDocument::ChildText(presence, "show");
  if (show == "busy") return User::kStatusBusy;
  if (show == "away") return User::kStatusAway;
  return std::nullopt;
}

}  // namespace

bool Presence::InitWithXmlOrDie(const std::string& xml) {
  StanzaDocument document;
  const tinyxml2::XMLElement* presence = document.ParseRoot(xml, "presence");
  if (presence == nullptr) return false;
  uid_ = UserPart(StanzaDocument::Attribute(*presence, "from"));
  to_uid_ = UserPart(StanzaDocument::Attribute(*presence, "to"));
  const std::optional<User::Status> status = StatusOf(*presence);
  if (!status) return false;
  status_ = *status;
  return true;
}

}  // namespace brixo
