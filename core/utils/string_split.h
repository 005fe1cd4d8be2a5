#ifndef BRIXO_CORE_UTILS_STRING_SPLIT_H_
#define BRIXO_CORE_UTILS_STRING_SPLIT_H_

#include <string>
#include <vector>

namespace brixo {

// `text` cut at every `separator`, untrimmed; empty pieces are dropped, so a
// leading, trailing or doubled separator adds nothing.
std::vector<std::string> SplitNonEmpty(const std::string& text, char separator);

}  // namespace brixo

#endif  // BRIXO_CORE_UTILS_STRING_SPLIT_H_
