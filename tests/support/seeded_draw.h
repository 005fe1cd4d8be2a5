#ifndef BRIXO_TESTS_SUPPORT_SEEDED_DRAW_H_
#define BRIXO_TESTS_SUPPORT_SEEDED_DRAW_H_

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace brixo::test {

// Draws for property tests from a fixed seed, so a failing round replays.
class SeededDraw {
 public:
  explicit SeededDraw(uint32_t seed) : random_(seed) {}

  // A number in [0, bound).
  int Below(int bound);
  std::string Pick(const std::vector<std::string>& choices);
  // Up to `most` bytes of any value.
  std::string RandomBytes(int most);

 private:
  std::mt19937 random_;
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_SUPPORT_SEEDED_DRAW_H_
