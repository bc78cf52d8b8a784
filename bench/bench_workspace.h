// The workspace of the App benchmarks: the files named by
// $OLVANTA_BENCH_WORKSPACE, separated by ":" (e.g. the bundles written by
// scripts/bench-data.sh --workspace), taken in by an App with no file limit.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/view.h"
#include "bench_inputs.h"

namespace olvanta::bench {

// An App holding the workspace and the view its intake answered.
struct LoadedWorkspace {
  std::unique_ptr<app::App> app;
  app::View view;
};

// The workspace's files in the order named; empty without the variable.
inline std::vector<std::string> WorkspacePaths() {
  std::vector<std::string> paths;
  const char* env = std::getenv("OLVANTA_BENCH_WORKSPACE");
  if (env == nullptr) return paths;
  const std::string all = env;
  for (std::size_t at = 0; at <= all.size();) {
    std::size_t end = all.find(':', at);
    if (end == std::string::npos) end = all.size();
    if (end > at) paths.push_back(all.substr(at, end - at));
    at = end + 1;
  }
  return paths;
}

// The workspace taken in at BenchNow(); nothing without the variable or when
// a file is not taken in or not ready.
inline std::optional<LoadedWorkspace> LoadWorkspace() {
  const std::vector<std::string> paths = WorkspacePaths();
  if (paths.empty()) return std::nullopt;
  LoadedWorkspace w;
  w.app = std::make_unique<app::App>([] { return BenchNow(); }, app::App::RandomSource{},
                                     app::kUnlimitedFiles);
  auto added = w.app->AddFiles(paths);
  if (!added.ok() || added->files.size() != paths.size()) return std::nullopt;
  for (const app::FileView& f : added->files)
    if (f.state != certs::FileState::kReady) return std::nullopt;
  w.view = std::move(added).value();
  return w;
}

// Skips `state` with the variable's explanation unless the workspace loaded.
inline bool SkipWithoutWorkspace(benchmark::State& state, bool loaded) {
  if (loaded) return false;
  state.SkipWithError("set OLVANTA_BENCH_WORKSPACE to the files of a workspace (\":\" between)");
  return true;
}

}  // namespace olvanta::bench
