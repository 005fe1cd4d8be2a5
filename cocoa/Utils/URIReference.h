#ifndef BRIXO_COCOA_UTILS_URI_REFERENCE_H_
#define BRIXO_COCOA_UTILS_URI_REFERENCE_H_

#include <string_view>

namespace brixoios {

// Whether the text is a URI reference of RFC 3986: an absolute URI
// ("https://a.b/c?d#e") or a relative one ("help", "../x", "" included).
bool IsURIReference(std::string_view text);

}  // namespace brixoios

#endif  // BRIXO_COCOA_UTILS_URI_REFERENCE_H_
