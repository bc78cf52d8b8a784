// One click on the window's expiry threshold over a large workspace, as the
// backend answers it: App::SetExpiringSoonDays with what App keeps between
// commands (the signature checks and descriptions of the loaded files), and
// the same command through the page session, whose text is what the window
// receives. The threshold alternates between two values, so every iteration
// is a real change.
//
// The workspace is the files named by $OLVANTA_BENCH_WORKSPACE, separated
// by ":" (e.g. the four bundles /tmp/ows/ws-00.pem:...:/tmp/ows/ws-03.pem);
// without it the benchmarks are skipped.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/page_session.h"
#include "app/view.h"
#include "bench_workspace.h"
#include "certs/json/json.h"

namespace olvanta::app {
namespace {

struct Loaded {
  std::unique_ptr<App> app;
  std::unique_ptr<PageSession> page;
  std::size_t certificates = 0;
};

// The workspace loaded once per process, its cache warmed by one more
// answer; null without the variable or when a file does not load.
Loaded* Workspace() {
  static const std::unique_ptr<Loaded> loaded = []() -> std::unique_ptr<Loaded> {
    auto workspace = bench::LoadWorkspace();
    if (!workspace) return nullptr;
    auto l = std::make_unique<Loaded>();
    l->app = std::move(workspace->app);
    l->certificates = workspace->view.analysis.certificates.size();
    l->page = std::make_unique<PageSession>(*l->app);
    if (!l->page->Call("State", json::Value::Array()).ok()) return nullptr;
    return l;
  }();
  return loaded.get();
}

bool Skip(benchmark::State& state) {
  return bench::SkipWithoutWorkspace(state, Workspace() != nullptr);
}

// The command alone: the analysis at the new threshold and the View.
void BM_ThresholdApp(benchmark::State& state) {
  if (Skip(state)) return;
  int64_t days = 30;
  for (auto _ : state) {
    days = days == 30 ? 31 : 30;
    View v = Workspace()->app->SetExpiringSoonDays(days);
    benchmark::DoNotOptimize(v);
  }
  state.counters["certificates"] = static_cast<double>(Workspace()->certificates);
}

// The click as the window makes it: the command through the page session,
// answered in the page form.
void BM_ThresholdPage(benchmark::State& state) {
  if (Skip(state)) return;
  int64_t days = 30;
  std::size_t bytes = 0;
  for (auto _ : state) {
    days = days == 30 ? 31 : 30;
    json::Value args = json::Value::Array();
    args.Push(days);
    Result<std::string> r = Workspace()->page->Call("SetExpiringSoonDays", std::move(args));
    bytes = r.ok() ? r->size() : 0;
    benchmark::DoNotOptimize(r);
  }
  state.counters["json_bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_ThresholdApp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_ThresholdPage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace
}  // namespace olvanta::app
