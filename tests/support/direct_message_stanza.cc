/*
 * Concatenates the stanza without escaping, so the arguments must already be valid XML; `inner`
 * lands after the fixed fields, as the last children.
 */
#include "support/direct_message_stanza.h"

namespace brixo::test {

std::string DirectMessageStanza(const std::string& attributes, const std::string& body,
                                const std::string& inner) {
  return "<message type='chat' " + attributes + "><body>" + body +
         "</body><bx_ft>1</bx_ft><bx_tt>2</bx_tt><bx_type>1</bx_type><bx_sid>im1</bx_sid>" + inner +
         "</message>";
}

}  // namespace brixo::test
