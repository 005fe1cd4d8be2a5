/*
 * Times the message formatter over five fixed texts of up to 1 MB, chosen by the benchmark's
 * argument. Three benchmarks each run one formatter entry point and a fourth runs a plain
 * find_first_of loop; each ends in SetLabel, which names the text and turns the iteration count
 * into throughput. The argument ties these together: the same index selects the text, its label
 * and the result names that main compares.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/bench_ratio.h"
#include "cocoa/BXCMessageFormatter.h"
#include "core/chat/message_formatter.h"

// Each scan is measured beside the bare walk over the same bytes that stops
// at every possible token start; the scan should stay within a small factor.
namespace {

constexpr size_t kMegabyte = 1 << 20;

std::string ChatText() {
  const std::string lines[] = {
      "hi [@5f2b7c1e|Ann], the build is *green* again\n",
      "see [http://example.test/runs/42|run 42] and [#c9|general] for details\n",
      "colour #ff0000 means failed, #00ff00 passed; ping me at 3pm\n",
      "好的，我明天看一下这个问题 [@u7|李雷]\n",
      "plain words with no markup at all, just a longer sentence to read through\n",
  };
  std::string text;
  // Lines are added whole until the size is reached and the resize then trims to exactly 1 MB. It
  // counts bytes, so the last line may end inside a token or a multi-byte character.
  for (size_t i = 0; text.size() < kMegabyte; ++i) text += lines[i % 5];
  text.resize(kMegabyte);
  return text;
}

// Bold spans around links whose titles hold bold spans, each link its own.
std::string NestedMarkup(size_t size) {
  std::string text;
  for (size_t i = 0; text.size() < size; ++i) {
    const std::string n = std::to_string(i);
    text += "*x[https://a.test/" + n + "|*y" + n + "*]x* ";
  }
  text.resize(size);
  return text;
}

// The first call builds all five texts, whichever one is asked for. Callers fetch their text
// before the timed loop, so the building is not measured. The kind must lie in 0 to 4, as it
// indexes the array directly.
const std::string& Input(int kind) {
  static const std::string brackets(kMegabyte, '[');
  static const std::string stars(kMegabyte, '*');
  static const std::string chat = ChatText();
  static const std::string nested = NestedMarkup(kMegabyte);
  static const std::string quarter_nested = NestedMarkup(kMegabyte / 4);
  // The order here has to match the names in SetLabel and the argument numbers used in main.
  const std::string* inputs[] = {&brackets, &stars, &chat, &nested, &quarter_nested};
  return *inputs[kind];
}

void SetLabel(benchmark::State& state) {
  const char* names[] = {"1MB of [", "1MB of *", "1MB of chat text", "1MB of nested markup",
                         "256KB of nested markup"};
  const auto kind = static_cast<int>(state.range(0));
  state.SetLabel(names[kind]);
  // Called after the loop, when the iteration count is final: 10 iterations over a 1 MB text count
  // as 10,485,760 bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Input(kind).size()));
}

void BM_ReadFormattedMessage(benchmark::State& state) {
  const std::string& text = Input(static_cast<int>(state.range(0)));
  const auto formatter = brixo::MessageFormatter::SharedFormatter();
  for (auto _ : state) {
    auto results = formatter->ReadFormattedMessage(text);
    benchmark::DoNotOptimize(results);
  }
  SetLabel(state);
}
BENCHMARK(BM_ReadFormattedMessage)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_FindFirstOfWalk(benchmark::State& state) {
  const std::string& text = Input(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    size_t stops = 0;
    // Resuming one past each hit stops once at every one of the three characters, so the text made
    // only of [ gives 1,048,576 stops.
    for (size_t at = text.find_first_of("[*#"); at != std::string::npos;
         at = text.find_first_of("[*#", at + 1)) {
      ++stops;
    }
    benchmark::DoNotOptimize(stops);
  }
  SetLabel(state);
}
BENCHMARK(BM_FindFirstOfWalk)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_ExtractDisplayString(benchmark::State& state) {
  const std::string& text = Input(static_cast<int>(state.range(0)));
  const auto formatter = brixo::MessageFormatter::SharedFormatter();
  for (auto _ : state) {
    std::string display = formatter->ExtractDisplayString(text);
    benchmark::DoNotOptimize(display);
  }
  SetLabel(state);
}
BENCHMARK(BM_ExtractDisplayString)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The object API's scan: every result handed to a callback, and the display
// text with emoji short codes converted.
void BM_EnumerateMatchesInString(benchmark::State& state) {
  const std::string& text = Input(static_cast<int>(state.range(0)));
  const auto formatter = BXCMessageFormatter::defaultFormatter();
  for (auto _ : state) {
    size_t found = 0;
    std::string display = formatter->enumerateMatchesInString(
        text, [&found](const BXCMessageCheckingResult&, unsigned, bool*,
                       const BXCMessageFormatter::DisplayText&) { ++found; });
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(display);
  }
  SetLabel(state);
}
// The range goes to 4 here, since the two nested texts are run through this entry point alone.
BENCHMARK(BM_EnumerateMatchesInString)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The number after the slash is the Input kind: 2 is the chat text, 3 and 4 are the nested texts
  // of 1 MB and 256 KB.
  return brixo::bench::RunWithRatios(
      argc, argv,
      {{"markup scan of 1MB chat text / find_first_of walk", "BM_ReadFormattedMessage/2",
        "BM_FindFirstOfWalk/2", 10.0},
       {"display string of 1MB chat text / find_first_of walk", "BM_ExtractDisplayString/2",
        "BM_FindFirstOfWalk/2", 10.0},
       {"object API scan of 1MB chat text / find_first_of walk", "BM_EnumerateMatchesInString/2",
        "BM_FindFirstOfWalk/2", 10.0},
       // Four times the text in about four times the time, with room for the
       // caches; a pass over the text per token would take sixteen.
       {"object API scan of nested markup, 1MB / 256KB", "BM_EnumerateMatchesInString/3",
        "BM_EnumerateMatchesInString/4", 8.0}});
}
