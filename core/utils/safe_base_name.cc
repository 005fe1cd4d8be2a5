/*
 * Cuts a name down to its last path component.
 */
#include "core/utils/safe_base_name.h"

namespace brixo {

std::string SafeBaseName(std::string_view name) {
  // The explicit length 2 keeps the NUL in the set; a plain literal would end before it.
  const size_t separator = name.find_last_of(std::string_view("/\0", 2));
  const std::string_view base =
      separator == std::string_view::npos ? name : name.substr(separator + 1);
  if (base == "." || base == "..") return std::string();
  return std::string(base);
}

}  // namespace brixo
