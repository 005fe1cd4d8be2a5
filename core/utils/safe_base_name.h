#ifndef BRIXO_CORE_UTILS_SAFE_BASE_NAME_H_
#define BRIXO_CORE_UTILS_SAFE_BASE_NAME_H_

#include <string>
#include <string_view>

namespace brixo {

// What is left of an outside name (a server id, a file name) once it can
// no longer leave the folder it is put in: the part after the last '/' or
// NUL. Empty when that part is empty, "." or "..".
std::string SafeBaseName(std::string_view name);

}  // namespace brixo

#endif  // BRIXO_CORE_UTILS_SAFE_BASE_NAME_H_
