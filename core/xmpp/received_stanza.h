#ifndef BRIXO_CORE_XMPP_RECEIVED_STANZA_H_
#define BRIXO_CORE_XMPP_RECEIVED_STANZA_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace gloox {
class Tag;
}

namespace brixo {

// Reads a received stanza as the XML library parsed it off the connection,
// so that nothing is printed and parsed a second time.
class ReceivedStanza {
 public:
  // The stanza `text` holds, parsed as received bytes are: through the guard
  // (any size, since the text is in memory already), then the XML library.
  // Null unless a whole stanza is there and the guard lets it through.
  static std::unique_ptr<gloox::Tag> Parse(const std::string& text);

  // The attribute's value; empty when it is missing.
  static const std::string& Attribute(const gloox::Tag& stanza, const std::string& name);
  // The attribute's value when it is there, even empty.
  static std::optional<std::string> AttributeIfPresent(const gloox::Tag& stanza,
                                                       const std::string& name);
  // The text of the first child of that name, when it is there and holds text.
  static std::optional<std::string> ChildText(const gloox::Tag& stanza, const std::string& name);
  // The leading decimal digits; none give 0, a value past int64 saturates.
  static int64_t LeadingDecimal(const std::string& text);
};

}  // namespace brixo

#endif  // BRIXO_CORE_XMPP_RECEIVED_STANZA_H_
