// JSON parsing and writing at the size of the largest vector files (~20 MB).
#include <benchmark/benchmark.h>

#include <string>

#include "certs/json/json.h"

namespace olvanta::json {
namespace {

// Test groups shaped like the Wycheproof vector files: objects of hex
// strings, integers, comments and flag lists.
const std::string& Document() {
  // Built once per process and shared by both benchmarks, which first call it outside their timing
  // loops.
  static const std::string text = [] {
    Writer w(Style::kIndented);
    w.BeginObject();
    w.Key("algorithm");
    w.String("ECDSA");
    w.Key("testGroups");
    w.BeginArray();
    int id = 0;
    std::string hex(140, 'a');
    // The limit is 20 * 1,048,576 = 20,971,520 bytes. It is checked only between groups, so the
    // text passes it by up to one group of 100 tests plus the closing brackets.
    while (w.str().size() < 20u << 20) {
      w.BeginObject();
      w.Key("type");
      w.String("EcdsaVerify");
      w.Key("tests");
      w.BeginArray();
      for (int i = 0; i < 100; ++i) {
        w.BeginObject();
        w.Key("tcId");
        // The counter lives outside both loops, so ids start at 1 and go on across groups: the
        // second group begins at 101.
        w.Int(++id);
        w.Key("comment");
        w.String("signature malleability \u00e9 <tag>");
        w.Key("msg");
        w.String(hex);
        w.Key("sig");
        w.String(hex);
        w.Key("result");
        w.String("valid");
        w.Key("flags");
        w.BeginArray();
        w.String("Ok");
        w.EndArray();
        w.EndObject();
      }
      w.EndArray();
      w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return w.Take();
  }();
  return text;
}

void BM_Parse20MB(benchmark::State& state) {
  const std::string& text = Document();
  for (auto _ : state) {
    // The parsed tree is destroyed at the end of each iteration, so freeing it is part of the
    // measured time.
    auto v = Value::Parse(text);
    if (!v.ok()) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Parse20MB)->Unit(benchmark::kMillisecond);

void BM_SerializeIndented20MB(benchmark::State& state) {
  // Parsed once before the loop, so the time is that of Serialize alone.
  auto v = Value::Parse(Document());
  for (auto _ : state) {
    std::string out = Serialize(*v, Style::kIndented);
    benchmark::DoNotOptimize(out);
  }
  // Throughput is counted on the source document's size, not on the length of out.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Document().size()));
}
BENCHMARK(BM_SerializeIndented20MB)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace olvanta::json
