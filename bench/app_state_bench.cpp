// The full answer of App::State as the page receives it: the view with a
// fresh analysis of the loaded file, written as compact JSON. One file
// loaded: the system CA bundle or a generated pool (bench_inputs.h).
#include <benchmark/benchmark.h>

#include "app/app.h"
#include "app/view.h"
#include "bench_inputs.h"

namespace olvanta::app {
namespace {

using bench::Source;

void BM_State(benchmark::State& state, const Source& source) {
  if (!bench::Workspace(state, source).size()) return;  // skips when the file is missing
  App app([] { return bench::BenchNow(); });
  auto added = app.AddFiles({source.path});
  if (!added.ok() || added->files.size() != 1 ||
      added->files[0].state != olvanta::certs::FileState::kReady) {
    state.SkipWithError(("cannot load " + source.path).c_str());
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string json = ToJson(app.State());
    bytes = json.size();
    benchmark::DoNotOptimize(json);
  }
  state.counters["json_bytes"] = static_cast<double>(bytes);
}

const bool kRegistered = [] {
  for (const Source& s : bench::Sources())
    benchmark::RegisterBenchmark(("BM_State/" + s.label).c_str(), BM_State, s)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  return true;
}();

}  // namespace
}  // namespace olvanta::app
