#include "core/xmpp/presence.h"

#include <gloox/tag.h>

#include <memory>
#include <optional>

#include "core/utils/string_split.h"
#include "core/xmpp/received_stanza.h"

namespace brixo {
namespace {

std::string UserPart(const std::string& address) {
  const std::vector<std::string> pieces = SplitNonEmpty(address, '@');
  return pieces.empty() ? "" : pieces[0];
}

std::optional<User::Status> StatusOf(const gloox::Tag& presence) {
  if (ReceivedStanza::Attribute(presence, "type") == "unavailable") return User::kStatusOffline;
  if (ReceivedStanza::ChildText(presence, "priority") == "5") return User::kStatusOnline;
  const std::optional<std::string> show = ReceivedStanza::ChildText(presence, "show");
  if (show == "busy") return User::kStatusBusy;
  if (show == "away") return User::kStatusAway;
  return std::nullopt;
}

}  // namespace

bool Presence::InitWithXmlOrDie(const std::string& xml) {
  const std::unique_ptr<gloox::Tag> presence = ReceivedStanza::Parse(xml);
  return presence != nullptr && InitWithStanza(*presence);
}

bool Presence::InitWithStanza(const gloox::Tag& presence) {
  if (presence.name() != "presence") return false;
  uid_ = UserPart(ReceivedStanza::Attribute(presence, "from"));
  to_uid_ = UserPart(ReceivedStanza::Attribute(presence, "to"));
  const std::optional<User::Status> status = StatusOf(presence);
  if (!status) return false;
  status_ = *status;
  return true;
}

gloox::Presence::PresenceType Presence::TypeFor(User::Status status) {
  switch (status) {
    case User::kStatusOffline:
      return gloox::Presence::Unavailable;
    case User::kStatusBusy:
      return gloox::Presence::Probe;
    case User::kStatusAway:
      return gloox::Presence::Away;
    case User::kStatusOnline:
      break;
  }
  return gloox::Presence::Available;
}

}  // namespace brixo
