#ifndef BRIXO_TESTS_SUPPORT_DIRECT_MESSAGE_STANZA_H_
#define BRIXO_TESTS_SUPPORT_DIRECT_MESSAGE_STANZA_H_

#include <string>

namespace brixo::test {

// A text direct message of the product in the session im1: a chat message
// with `attributes` (addresses and ids), `body`, the product's fields, then
// `inner`.
std::string DirectMessageStanza(const std::string& attributes, const std::string& body,
                                const std::string& inner = "");

}  // namespace brixo::test

#endif  // BRIXO_TESTS_SUPPORT_DIRECT_MESSAGE_STANZA_H_
