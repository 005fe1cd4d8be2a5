#ifndef BRIXO_CORE_XMPP_SASL_LOG_FILTER_H_
#define BRIXO_CORE_XMPP_SASL_LOG_FILTER_H_

#include <string>
#include <string_view>

namespace brixo {

// `text` with the body of every SASL element (auth, challenge, response,
// success) replaced by its length, so that no login proof reaches a log.
std::string WithoutSaslPayloads(std::string_view text);

}  // namespace brixo

#endif  // BRIXO_CORE_XMPP_SASL_LOG_FILTER_H_
