// What the window's page receives for one view: the whole View's JSON
// against its page form (the long lists cut to their first rows), and the
// Rows and Certificate answers that bring the rest, over a workspace of
// large bundles. The first four time the writing only (the view is made
// once); the State benchmarks time a whole command each way.
//
// The workspace is the files named by $OLVANTA_BENCH_WORKSPACE, separated
// by ":" (e.g. /tmp/ows/ws-00.pem:/tmp/ows/ws-01.pem); without it the
// benchmarks are skipped.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/bridge.h"
#include "app/page_session.h"
#include "app/view.h"
#include "bench_workspace.h"
#include "certs/json/json.h"

namespace olvanta::app {
namespace {

struct Loaded {
  std::unique_ptr<App> app;
  std::unique_ptr<PageSession> page;
  View view;
  std::string firstId, lastId;
  std::size_t certificates = 0;
  // What the page session's kept view added to the resident memory.
  double keptViewMiB = 0;
};

// The figure in kB of a line of /proc/self/status, 0 when missing.
long StatusKb(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long kb = 0;
  const std::size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, n) == 0 && line[n] == ':') kb = std::atol(line + n + 1);
  std::fclose(f);
  return kb;
}

// The workspace loaded once per process; null without the variable or
// when a file does not load.
const Loaded* Workspace() {
  static const std::unique_ptr<Loaded> loaded = []() -> std::unique_ptr<Loaded> {
    auto workspace = bench::LoadWorkspace();
    if (!workspace) return nullptr;
    auto l = std::make_unique<Loaded>();
    l->app = std::move(workspace->app);
    l->view = std::move(workspace->view);
    l->page = std::make_unique<PageSession>(*l->app);
    const long before = StatusKb("VmRSS");
    if (!l->page->Call("State", json::Value::Array()).ok()) return nullptr;
    l->keptViewMiB = static_cast<double>(StatusKb("VmRSS") - before) / 1024;
    const auto& certs = l->view.analysis.certificates;
    l->certificates = certs.size();
    if (certs.empty()) return nullptr;
    l->firstId = certs.front().id;
    l->lastId = certs.back().id;
    return l;
  }();
  return loaded.get();
}

bool Skip(benchmark::State& state) {
  return bench::SkipWithoutWorkspace(state, Workspace() != nullptr);
}

void BM_FullView(benchmark::State& state) {
  if (Skip(state)) return;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string json = ToJson(Workspace()->view);
    bytes = json.size();
    benchmark::DoNotOptimize(json);
  }
  state.counters["json_bytes"] = static_cast<double>(bytes);
  state.counters["certificates"] = static_cast<double>(Workspace()->certificates);
}

void BM_PageForm(benchmark::State& state) {
  if (Skip(state)) return;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string json = ToPageJson(Workspace()->view, 1, nullptr);
    bytes = json.size();
    benchmark::DoNotOptimize(json);
  }
  state.counters["json_bytes"] = static_cast<double>(bytes);
  state.counters["kept_view_MiB"] = Workspace()->keptViewMiB;
}

// One Rows call of the page's largest batch from the middle of the
// certificates, and the look-up of the last certificate (the longest walk).
void BM_Rows500(benchmark::State& state) {
  if (Skip(state)) return;
  const int64_t generation = Workspace()->page->generation();
  const int64_t middle = static_cast<int64_t>(Workspace()->certificates / 2);
  std::size_t bytes = 0;
  for (auto _ : state) {
    json::Value args = json::Value::Array();
    args.Push(generation).Push("certificates").Push(middle).Push(kMaxRowsPerCall);
    Result<std::string> r = Workspace()->page->Call("Rows", std::move(args));
    bytes = r.ok() ? r->size() : 0;
    benchmark::DoNotOptimize(r);
  }
  state.counters["json_bytes"] = static_cast<double>(bytes);
}

void BM_CertificateLast(benchmark::State& state) {
  if (Skip(state)) return;
  const int64_t generation = Workspace()->page->generation();
  for (auto _ : state) {
    json::Value args = json::Value::Array();
    args.Push(generation).Push(Workspace()->lastId);
    Result<std::string> r = Workspace()->page->Call("Certificate", std::move(args));
    benchmark::DoNotOptimize(r);
  }
}

// A State command end to end: the analysis (with what App keeps between
// commands) and the answer's text, through Dispatch and through the page
// session.
void BM_StateDispatch(benchmark::State& state) {
  if (Skip(state)) return;
  std::size_t bytes = 0;
  for (auto _ : state) {
    Result<std::string> r = Dispatch(*Workspace()->app, "State", json::Value::Array());
    bytes = r.ok() ? r->size() : 0;
    benchmark::DoNotOptimize(r);
  }
  state.counters["json_bytes"] = static_cast<double>(bytes);
}

void BM_StatePage(benchmark::State& state) {
  if (Skip(state)) return;
  std::size_t bytes = 0;
  for (auto _ : state) {
    Result<std::string> r = Workspace()->page->Call("State", json::Value::Array());
    bytes = r.ok() ? r->size() : 0;
    benchmark::DoNotOptimize(r);
  }
  state.counters["json_bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_FullView)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageForm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rows500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CertificateLast)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StateDispatch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_StatePage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace olvanta::app
