#ifndef BRIXO_TESTS_SUPPORT_MODEL_RUNNER_H_
#define BRIXO_TESTS_SUPPORT_MODEL_RUNNER_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/seeded_draw.h"

namespace brixo::test {

// Runs seeded sequences of events against something with a life (a send, a
// connection, an upload) and checks it after each step. Each sequence
// draws its steps from its own seed, so a failing one replays alone:
// BRIXO_MODEL_SEED=N runs only seed N; BRIXO_MODEL_SEQUENCES=M runs M
// sequences in place of the test's own count. The first failing sequence
// ends the run with the line that replays it and the steps it took.
class ModelRunner {
 public:
  // One sequence: its draw, and the log of what it did.
  class Sequence {
   public:
    Sequence(uint32_t seed, int steps) : seed_(seed), steps_(steps), draw_(seed) {}
    uint32_t seed() const { return seed_; }
    int steps() const { return steps_; }
    SeededDraw& draw() { return draw_; }
    // Names a step in the log shown with a failure.
    void Note(const std::string& step) { log_.push_back(step); }
    std::string Log() const;

   private:
    uint32_t seed_;
    int steps_;
    SeededDraw draw_;
    std::vector<std::string> log_;
  };

  // `first_seed` and `sequences` unless the environment names others.
  ModelRunner(uint32_t first_seed, int sequences, int steps);

  // Runs `sequence` for each seed until one adds a failure.
  void Run(const std::function<void(Sequence&)>& sequence) const;

 private:
  std::vector<uint32_t> seeds_;
  int steps_;
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_SUPPORT_MODEL_RUNNER_H_
