/*
 * Compares two ways of turning one large JSON value into text: the project's own writer and the
 * library's dump. Both benchmarks read the same shared value, so only the writing differs, and
 * each reports the bytes it produced as throughput.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/bench_ratio.h"
#include "core/utils/json.h"
#include "core/utils/json_writer.h"

namespace {

// A start-up reply of about 4 MB: members and messages with mixed fields.
brixo::Json MakeLargeReply() {
  brixo::Json messages = brixo::Json::array();
  for (int i = 0; messages.size() < 14000; ++i) {
    // The fields mix what a writer treats differently: quotes and a newline to escape, non-ASCII
    // letters, integers, fractions such as 0.25 for i = 1, booleans and a nested object.
    messages.push_back({{"id", "msg" + std::to_string(i)},
                        {"uid", "5f2b7c1e9a0d4e3b8c6a1f2e3d4c5b6a"},
                        {"text", "Hello <@all>, see https://example.test/" + std::to_string(i) +
                                     " \u00e9\u00e8 \"quoted\"\n and more text here"},
                        {"created", 1700000000 + i},
                        {"score", i * 0.25},
                        {"starred", i % 2 == 0},
                        {"to", {{"type", 1}, {"id", "channel" + std::to_string(i % 40)}}}});
  }
  return {{"code", 200}, {"data", {{"messages", messages}}}};
}

const brixo::Json& LargeReply() {
  // Built on the first call, which both benchmarks make before their timed loop, and handed out as
  // const so neither can change the other's input.
  static const brixo::Json reply = MakeLargeReply();
  return reply;
}

void BM_WriteJson11Form(benchmark::State& state) {
  const brixo::Json& reply = LargeReply();
  for (auto _ : state) {
    std::string text = brixo::json::Write(reply);
    benchmark::DoNotOptimize(text);
    // The setter replaces the total, so the old value is read back and this text's size added.
    state.SetBytesProcessed(state.bytes_processed() + static_cast<int64_t>(text.size()));
  }
}
BENCHMARK(BM_WriteJson11Form)->Unit(benchmark::kMillisecond);

void BM_NlohmannDump(benchmark::State& state) {
  const brixo::Json& reply = LargeReply();
  for (auto _ : state) {
    std::string text = reply.dump();
    benchmark::DoNotOptimize(text);
    state.SetBytesProcessed(state.bytes_processed() + static_cast<int64_t>(text.size()));
  }
}
BENCHMARK(BM_NlohmannDump)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return brixo::bench::RunWithRatios(
      argc, argv,
      {{"json11 text form / nlohmann dump", "BM_WriteJson11Form", "BM_NlohmannDump", 3.0}});
}
