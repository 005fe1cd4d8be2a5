/*
 * Takes each draw from one generator, so the order of calls shapes the values as much as the seed
 * does.
 */
#include "support/seeded_draw.h"

namespace brixo::test {

int SeededDraw::Below(int bound) {
  // Both ends are included, so `bound` must be at least 1.
  return std::uniform_int_distribution<int>(0, bound - 1)(random_);
}

std::string SeededDraw::Pick(const std::vector<std::string>& choices) {
  return choices[static_cast<size_t>(Below(static_cast<int>(choices.size())))];
}

std::string SeededDraw::RandomBytes(int most) {
  std::string bytes(static_cast<size_t>(Below(most + 1)), '\0');
  for (char& byte : bytes) byte = static_cast<char>(Below(256));
  return bytes;
}

}  // namespace brixo::test
