#ifndef BRIXO_CORE_UTILS_NEXT_CLOSER_H_
#define BRIXO_CORE_UTILS_NEXT_CLOSER_H_

#include <cstddef>
#include <string_view>

namespace brixo {

// The first closing character at or after a position, for markup scanners.
// Scan positions only grow, so remembering the last answer keeps a long run
// of openers linear.
template <typename Char>
class NextCloser {
 public:
  using View = std::basic_string_view<Char>;

  explicit NextCloser(Char closer) : closer_(closer) {}

  Char closer() const { return closer_; }
  // No closer is left, so this opener cannot start a token any more.
  bool Exhausted() const { return searched_ && found_ == View::npos; }

  size_t From(View text, size_t from) {
    if (!searched_ || (found_ != View::npos && found_ < from)) {
      found_ = text.find(closer_, from);
      searched_ = true;
    }
    return found_;
  }

 private:
  const Char closer_;
  bool searched_ = false;
  size_t found_ = View::npos;
};

}  // namespace brixo

#endif  // BRIXO_CORE_UTILS_NEXT_CLOSER_H_
