#ifndef BRIXO_BENCH_APP_SUPPORT_APP_BENCHMARK_MAIN_H_
#define BRIXO_BENCH_APP_SUPPORT_APP_BENCHMARK_MAIN_H_

#include <functional>

namespace brixo::bench {

// The main of an app benchmark program: offscreen, broken pipes ignored,
// temporary XDG folders and the app's QApplication around `run`; the
// folders go once it returned. Returns what `run` returned.
int AppBenchmarkMain(int argc, char** argv, const std::function<int(int argc, char** argv)>& run);

}  // namespace brixo::bench

#endif  // BRIXO_BENCH_APP_SUPPORT_APP_BENCHMARK_MAIN_H_
