#ifndef BRIXO_CORE_XMPP_PONG_H_
#define BRIXO_CORE_XMPP_PONG_H_

#include <cstdint>
#include <string>

namespace gloox {
class Tag;
}

namespace brixo {

// The reply to a ping; an error reply still proves the connection alive.
class Pong {
 public:
  enum Type : int32_t { kResult = 1, kError = 2 };

  Pong() = default;

  // True for an "iq" of type result or error.
  bool InitWithStanza(const gloox::Tag& stanza);
  // The same from the stanza's text.
  bool InitWithXmppXmlOrDie(const std::string& xml);

  const std::string& id() const { return id_; }
  Type type() const { return type_; }

 private:
  std::string id_;
  Type type_ = Type{0};
};

}  // namespace brixo

#endif  // BRIXO_CORE_XMPP_PONG_H_
