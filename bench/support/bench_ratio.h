#ifndef BRIXO_BENCH_SUPPORT_BENCH_RATIO_H_
#define BRIXO_BENCH_SUPPORT_BENCH_RATIO_H_

#include <string>
#include <vector>

namespace brixo::bench {

// A product path measured against its bare baseline in the same run.
struct Ratio {
  enum Kind {
    kRatio,
    // The limit holds for the measured value; the baseline's value and the
    // ratio are shown beside it.
    kValueBesideBaseline,
  };

  std::string label;
  std::string measured;  // full benchmark name, e.g. "BM_Fetch/100000"
  // Empty: the measured counter itself must stay within the limit.
  std::string baseline;
  double limit = 0;  // the ratio (or value) the product path must stay within
  // A user counter to compare instead of the times per iteration.
  std::string counter = "";
  Kind kind = kRatio;
};

// Runs the registered benchmarks, then prints each ratio. When
// BRIXO_BENCH_TABLE names a file, the ratios are appended to it as
// tab-separated lines for scripts/bench. Returns 0 unless the run failed.
int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios);

}  // namespace brixo::bench

#endif  // BRIXO_BENCH_SUPPORT_BENCH_RATIO_H_
