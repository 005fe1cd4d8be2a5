/*
 * Picks the seeds at construction, from the environment or the arguments, then calls the test's
 * function once per seed with a fresh Sequence. After each one Run asks gtest whether the test has
 * failed, and at the first failure it adds the step log and a replay command built from the
 * running test's name and the program's path.
 */
#include "support/model_runner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <string>

namespace brixo::test {
namespace {

std::optional<long> EnvironmentNumber(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  const long number = std::strtol(text, &end, 10);
  // "12x" stops at the x and counts as unset, as a negative number does.
  if (*end != '\0' || number < 0) return std::nullopt;
  return number;
}

// The command line that runs this test again with one seed.
std::string ReplayLine(uint32_t seed) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  const std::string name =
      test ? std::string(test->test_suite_name()) + "." + test->name() : std::string("*");
  char program[PATH_MAX] = {};
  // readlink writes no terminator, so the path is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", program, sizeof(program) - 1);
  return "BRIXO_MODEL_SEED=" + std::to_string(seed) + " " +
         (length > 0 ? std::string(program, static_cast<size_t>(length)) : "<test program>") +
         " --gtest_filter=" + name;
}

}  // namespace

std::string ModelRunner::Sequence::Log() const {
  std::string text;
  for (size_t i = 0; i < log_.size(); ++i) {
    text += "  " + std::to_string(i + 1) + ". " + log_[i] + "\n";
  }
  return text;
}

ModelRunner::ModelRunner(uint32_t first_seed, int sequences, int steps) : steps_(steps) {
  if (const auto seed = EnvironmentNumber("BRIXO_MODEL_SEED")) {
    seeds_.push_back(static_cast<uint32_t>(*seed));
    return;
  }
  const long count = EnvironmentNumber("BRIXO_MODEL_SEQUENCES").value_or(sequences);
  // A first seed of 100 and a count of 3 give 100, 101 and 102.
  for (long i = 0; i < count; ++i) seeds_.push_back(first_seed + static_cast<uint32_t>(i));
}

void ModelRunner::Run(const std::function<void(Sequence&)>& sequence) const {
  for (const uint32_t seed : seeds_) {
    Sequence run(seed, steps_);
    {
      SCOPED_TRACE("seed " + std::to_string(seed));
      sequence(run);
    }
    // HasFailure covers the whole test, so a failure from before Run also ends the loop after one
    // sequence.
    if (!testing::Test::HasFailure()) continue;
    ADD_FAILURE() << "seed " << seed << " failed after these steps:\n"
                  << run.Log() << "replay: " << ReplayLine(seed);
    return;
  }
}

}  // namespace brixo::test
