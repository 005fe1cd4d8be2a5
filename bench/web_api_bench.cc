/*
 * Compares reading a page of messages into the product's models with a plain parse of the same
 * JSON text. Both benchmarks parse the text anew in each pass, so the ratio shows what building
 * the page adds to the parse. main hands the pair to RunWithRatios with a limit of 4.0.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/bench_ratio.h"
#include "core/api/web_api.h"
#include "core/utils/json.h"
#include "core/utils/json_writer.h"

namespace {

// A history page of 20,000 messages as the service sends it; reading it
// should stay within 4x of parsing its body.
std::string MakeMessagePageBody() {
  brixo::Json messages = brixo::Json::array();
  for (int i = 0; i < 20000; ++i) {
    const std::string id = std::to_string(i);
    // Messages 0, 5, 10 and so on have type 2 and an attachment object, 4,000 in all; the others
    // carry an explicit null there, so the reader meets both forms.
    messages.push_back(
        {{"_id", "5733d0a12b7f4a0012c" + id},
         {"from", {{"uid", "5f2b7c1e9a0d4e3b8c6a1f2e3d4c5b6a"}, {"type", 2}}},
         {"to", {{"id", "channel" + std::to_string(i % 40)}, {"type", 1}}},
         {"client", 3},
         {"type", i % 5 == 0 ? 2 : 1},
         {"body",
          {{"content", "Hello <@all>, see https://example.test/" + id +
                           " \u00e9\u00e8 \"quoted\"\n and more text here"},
           {"markdown", 1},
           {"attachment",
            i % 5 == 0 ? brixo::Json{{"title", "card " + id}, {"color", "#fff"}} : brixo::Json()}}},
         {"created_at", 1700000000.125 + i},
         {"is_star", i % 7 == 0 ? 1 : 0}});
  }
  return brixo::json::Write(
      {{"code", 200}, {"data", {{"more", 1}, {"latest_id", "m0"}, {"messages", messages}}}});
}

const std::string& MessagePageBody() {
  // Built on the first call, which both benchmarks make before their loops, so building it is not
  // timed.
  static const std::string body = MakeMessagePageBody();
  return body;
}

void BM_ParseMessagePageBody(benchmark::State& state) {
  const std::string& body = MessagePageBody();
  for (auto _ : state) {
    brixo::Json reply = brixo::Json::parse(body);
    // Keeps the compiler from dropping a result nothing reads. The reply is destroyed at the end
    // of each pass, so freeing it is part of the time, as it is in BM_ReadMessagePage.
    benchmark::DoNotOptimize(reply);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_ParseMessagePageBody)->Unit(benchmark::kMillisecond);

// The reply as GetMessages reads it: the envelope's parse, then the page.
void BM_ReadMessagePage(benchmark::State& state) {
  const std::string& body = MessagePageBody();
  for (auto _ : state) {
    const brixo::Json reply = brixo::json::ParseOrNull(body);
    brixo::WebApi::MessagePage page =
        brixo::WebApi::ReadMessagePage(brixo::json::Object(reply, "data"));
    benchmark::DoNotOptimize(page);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_ReadMessagePage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Neither benchmark fixes its number of iterations, so these names carry no suffix.
  return brixo::bench::RunWithRatios(argc, argv,
                                     {{"read a 20,000 message page / parse its body",
                                       "BM_ReadMessagePage", "BM_ParseMessagePageBody", 4.0}});
}
