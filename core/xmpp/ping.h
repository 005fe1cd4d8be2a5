#ifndef BRIXO_CORE_XMPP_PING_H_
#define BRIXO_CORE_XMPP_PING_H_

#include <string>

namespace brixo {

// An XMPP ping request (urn:xmpp:ping).
class Ping {
 public:
  // An empty `to` leaves the addressee out, as the keep-alive ping does.
  Ping(const std::string& from, const std::string& to, const std::string& id);

  std::string ToXmppXml() const;

  const std::string& from() const { return from_; }
  const std::string& to() const { return to_; }
  const std::string& id() const { return id_; }

 private:
  std::string from_;
  std::string to_;
  std::string id_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_XMPP_PING_H_
