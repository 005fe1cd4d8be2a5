#ifndef BRIXO_CORE_NETWORK_URL_ENCODING_H_
#define BRIXO_CORE_NETWORK_URL_ENCODING_H_

#include <string>
#include <string_view>

namespace brixo {

// Every byte but the RFC 3986 unreserved characters as %XX (upper-case hex),
// so ordinary ids and tokens come out unchanged. A whole "." or ".." is
// encoded too ("%2E%2E"), so an id can never step out of its path segment.
std::string PercentEncode(std::string_view text);

// One host-name label: 1 to 63 ASCII letters, digits or '-', with no '-'
// at either end.
bool IsDnsLabel(std::string_view text);

}  // namespace brixo

#endif  // BRIXO_CORE_NETWORK_URL_ENCODING_H_
