#ifndef BRIXO_CORE_UTILS_MD5_H_
#define BRIXO_CORE_UTILS_MD5_H_

#include <string>
#include <string_view>

namespace brixo {

// MD5 (RFC 1321) of the bytes as 32 lower-case hexadecimal digits.
std::string Md5Hex(std::string_view bytes);

}  // namespace brixo

#endif  // BRIXO_CORE_UTILS_MD5_H_
