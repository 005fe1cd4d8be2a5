/*
 * Runs the registered benchmarks and then judges chosen results against limits. RatioReporter
 * shows the usual console table and keeps each run's figures by name; once all runs are done,
 * RunWithRatios looks up each pair and hands it to one of the print functions, which write to the
 * console and, if one is open, to the table file. A missed limit shows in the text and leaves the
 * exit code at 0.
 */
#include "bench/support/bench_ratio.h"

#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <optional>

namespace brixo::bench {
namespace {

// The console table as usual, keeping each run's figures for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // A run that gave up with an error leaves no figures, so its ratio is later printed as not
      // measured.
      if (run.error_occurred) continue;
      // A later run under the same name overwrites the figures of the earlier one.
      Figures& figures = figures_[run.benchmark_name()];
      // The multiplier is the number of units in a second, so for milliseconds this is 1e9 / 1e3 =
      // 1e6, and 2.5 ms is kept as 2,500,000. One common unit lets benchmarks registered with
      // different units be compared.
      const double to_nanoseconds = 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
      figures.real = run.GetAdjustedRealTime() * to_nanoseconds;
      figures.cpu = run.GetAdjustedCPUTime() * to_nanoseconds;
      for (const auto& [name, counter] : run.counters) figures.counters[name] = counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  struct Figures {
    double real = 0;
    double cpu = 0;
    std::map<std::string, double> counters;
  };

  // A counter, when named, stands for both times.
  std::optional<Figures> Find(const std::string& name, const std::string& counter) const {
    const auto found = figures_.find(name);
    if (found == figures_.end()) return std::nullopt;
    if (counter.empty()) return found->second;
    const auto value = found->second.counters.find(counter);
    if (value == found->second.counters.end()) return std::nullopt;
    // Filling both fields lets the checks and divisions for times work on a counter unchanged.
    return Figures{value->second, value->second, {}};
  }

 private:
  std::map<std::string, Figures> figures_;
};

// The verdict goes by real time; CPU time is shown beside it because a
// loaded machine stretches real time unevenly.
void PrintRatio(const Ratio& ratio, const RatioReporter::Figures& measured,
                const RatioReporter::Figures& baseline, FILE* table, const std::string& program) {
  const double real = measured.real / baseline.real;
  const double cpu = measured.cpu / baseline.cpu;
  // The limit itself still counts as met. The unrounded ratio decides, so with a limit of 3.0 a
  // ratio of 3.004 prints as 3.00x and is MISSED.
  const char* verdict = real <= ratio.limit ? "met" : "MISSED";
  printf("%-58s %7.2fx real %7.2fx cpu (limit %.1fx) %s\n", ratio.label.c_str(), real, cpu,
         ratio.limit, verdict);
  if (table != nullptr) {
    fprintf(table, "%s\t%s\t%.2f\t%.2f\t%.1f\t%s\n", program.c_str(), ratio.label.c_str(), real,
            cpu, ratio.limit, verdict);
  }
}

// A row without baseline: the counter's own value against its limit.
void PrintValue(const Ratio& ratio, double value, FILE* table, const std::string& program) {
  const char* verdict = value <= ratio.limit ? "met" : "MISSED";
  printf("%-58s %7.3f %-16s (limit %g) %s\n", ratio.label.c_str(), value, ratio.counter.c_str(),
         ratio.limit, verdict);
  if (table != nullptr) {
    fprintf(table, "%s\t%s\t%.3f\t-\t%g\t%s\n", program.c_str(), ratio.label.c_str(), value,
            ratio.limit, verdict);
  }
}

// A value within its limit, with the baseline's value and the ratio beside it.
void PrintValueBeside(const Ratio& ratio, double value, double baseline, FILE* table,
                      const std::string& program) {
  // The value alone decides; the ratio to the baseline is for information.
  const char* verdict = value <= ratio.limit ? "met" : "MISSED";
  const double times = value / baseline;
  printf("%-58s %7.3f %-16s beside %.3f (%.2fx) (limit %.1f) %s\n", ratio.label.c_str(), value,
         ratio.counter.c_str(), baseline, times, ratio.limit, verdict);
  if (table != nullptr) {
    fprintf(table, "%s\t%s\t%.3f (baseline %.3f, %.2fx)\t-\t%.1f\t%s\n", program.c_str(),
            ratio.label.c_str(), value, baseline, times, ratio.limit, verdict);
  }
}

}  // namespace

int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios) {
  benchmark::Initialize(&argc, argv);
  // Initialize has taken the flags it knows out of argv, so a leftover is a mistyped one and ends
  // the program before anything runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const char* table_path = getenv("BRIXO_BENCH_TABLE");
  // Opened for appending, so several programs can add to one table, each line starting with the
  // program's name. With no path, or a file that cannot be opened, the results still go to the
  // console.
  FILE* table = table_path != nullptr ? fopen(table_path, "a") : nullptr;
  const std::string program = std::filesystem::path(argv[0]).filename().string();
  printf("\n");
  for (const Ratio& ratio : ratios) {
    const auto measured = reporter.Find(ratio.measured, ratio.counter);
    // A row without baseline whose measured run is missing falls through to the lookup below,
    // which finds nothing under the empty name, and ends as not measured.
    if (ratio.baseline.empty() && measured) {
      PrintValue(ratio, measured->real, table, program);
      continue;
    }
    const auto baseline = reporter.Find(ratio.baseline, ratio.counter);
    // Both baseline figures are divisors in PrintRatio, so both have to be above zero.
    if (!measured || !baseline || baseline->real <= 0 || baseline->cpu <= 0) {
      printf("%-58s not measured\n", ratio.label.c_str());
      continue;
    }
    if (ratio.kind == Ratio::kValueBesideBaseline) {
      PrintValueBeside(ratio, measured->real, baseline->real, table, program);
    } else {
      PrintRatio(ratio, *measured, *baseline, table, program);
    }
  }
  if (table != nullptr) fclose(table);
  return 0;
}

}  // namespace brixo::bench
