#ifndef BRIXO_CORE_UTILS_CHECK_H_
#define BRIXO_CORE_UTILS_CHECK_H_

#include <functional>
#include <string>

namespace brixo {

struct CheckFailure {
  std::string function;
  std::string file;
  int line = 0;
  std::string expression;
};

using CheckHandler = std::function<void(const CheckFailure&)>;

// A failed check means the operation cannot go on: it is reported to the
// handler and the caller returns failure. The process never aborts on it.
void ReportCheckFailure(const CheckFailure& failure);

// Replaces the handler (default: one line on stderr); an empty one restores
// the default. Returns the previous handler.
CheckHandler SetCheckHandler(CheckHandler handler);

inline bool CheckResult(bool ok, const char* function, const char* file, int line,
                        const char* expression) {
  if (!ok) ReportCheckFailure(CheckFailure{function, file, line, expression});
  return ok;
}

}  // namespace brixo

// Yields the truth of `expr`; a false one is reported with where it failed.
#define BRIXO_CHECK(expr) \
  ::brixo::CheckResult(static_cast<bool>(expr), __func__, __FILE__, __LINE__, #expr)

#endif  // BRIXO_CORE_UTILS_CHECK_H_
