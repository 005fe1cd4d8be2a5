#ifndef BRIXO_CORE_CHAT_CLIENT_MESSAGE_ID_H_
#define BRIXO_CORE_CHAT_CLIENT_MESSAGE_ID_H_

#include <string>

namespace brixo {

// The id an outgoing message carries until the server's copy comes back:
// decimal seconds as the wire expects, but never repeated in this process,
// since a second message in the same second would otherwise take the first
// one's pending send and its acknowledgement.
std::string NextClientMessageId();

// Ids from here on come after `used`, an id an earlier process gave: a
// stored send (held, or failed and waiting for its late echo) keeps its row.
void ReserveClientMessageId(const std::string& used);

}  // namespace brixo

#endif  // BRIXO_CORE_CHAT_CLIENT_MESSAGE_ID_H_
