// Analyze of the system CA bundle and of generated pools (deep: chains of
// depth 5; wide: many leaves under a few intermediates with many
// cross-signed copies of equal name), and both report writers on the
// analyses of the 5,000-certificate pools. Inputs: bench_inputs.h.
#include <benchmark/benchmark.h>

#include "bench_inputs.h"
#include "certs/analysis/analyze.h"
#include "certs/report/report_html.h"
#include "certs/report/report_json.h"

namespace olvanta::certs {
namespace {

using bench::Source;

void BM_Analyze(benchmark::State& state, const Source& source) {
  const std::vector<Input> inputs = bench::Workspace(state, source);
  if (inputs.empty()) return;
  // Once untimed: the first analysis of a process also loads OpenSSL's
  // providers and builds the curves' parameters, which the application does
  // once at its first command.
  benchmark::DoNotOptimize(Analyze(inputs, bench::BenchNow(), 30));
  std::size_t certs = 0, chains = 0;
  for (auto _ : state) {
    Analysis a = Analyze(inputs, bench::BenchNow(), 30);
    certs = a.certificates.size();
    chains = a.chains.size();
    benchmark::DoNotOptimize(a);
  }
  state.counters["certificates"] = static_cast<double>(certs);
  state.counters["chains"] = static_cast<double>(chains);
}

template <class Writer>
void BM_Report(benchmark::State& state, const Source& source, Writer write) {
  const std::vector<Input> inputs = bench::Workspace(state, source);
  if (inputs.empty()) return;
  const Analysis a = Analyze(inputs, bench::BenchNow(), 30);
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto out = write(a);
    if (!out.ok()) {
      state.SkipWithError(out.error().Message().c_str());
      return;
    }
    bytes = out->size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.counters["output_bytes"] = static_cast<double>(bytes);
}

const bool kRegistered = [] {
  for (const Source& s : bench::Sources()) {
    benchmark::RegisterBenchmark(("BM_Analyze/" + s.label).c_str(), BM_Analyze, s)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    if (s.label.ends_with("/5000")) {
      benchmark::RegisterBenchmark(("BM_ReportJSON/" + s.label).c_str(),
                                   BM_Report<decltype(&ReportJSON)>, s, &ReportJSON)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
      benchmark::RegisterBenchmark(("BM_ReportHTML/" + s.label).c_str(),
                                   BM_Report<decltype(&ReportHTML)>, s, &ReportHTML)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  }
  return true;
}();

}  // namespace
}  // namespace olvanta::certs
