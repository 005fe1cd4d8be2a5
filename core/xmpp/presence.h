#ifndef BRIXO_CORE_XMPP_PRESENCE_H_
#define BRIXO_CORE_XMPP_PRESENCE_H_

#include <gloox/presence.h>

#include <string>

#include "core/user/user.h"

namespace gloox {
class Tag;
}

namespace brixo {

// A presence stanza as received; presence is sent through the XMPP engine.
class Presence {
 public:
  Presence() = default;

  // True when a status was recognised; unavailable wins over priority 5,
  // which wins over a "show" of busy or away.
  bool InitWithStanza(const gloox::Tag& stanza);
  // The same from the stanza's text.
  bool InitWithXmlOrDie(const std::string& xml);
  // The engine's presence type that sends `status`.
  static gloox::Presence::PresenceType TypeFor(User::Status status);

  const std::string& uid() const { return uid_; }
  const std::string& to_uid() const { return to_uid_; }
  User::Status status() const { return status_; }

 private:
  std::string uid_;
  std::string to_uid_;
  User::Status status_ = User::kStatusOffline;
};

}  // namespace brixo

#endif  // BRIXO_CORE_XMPP_PRESENCE_H_
