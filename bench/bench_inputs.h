// The inputs of the analysis benchmarks: the system CA bundle and the
// generated certificate pools.
//
// Pools are read from the folder named by $OLVANTA_BENCH_DATA (default
// /tmp/olvanta-bench), as written by
//     tests/testdata/generate.sh --pools DIR deep|wide N
// (scripts/bench.sh generates the missing ones). A benchmark whose file is
// missing is skipped with a message naming the file.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "certs/read/read.h"

namespace olvanta::bench {

inline constexpr const char* kCaBundle = "/etc/ssl/certs/ca-certificates.crt";

// The analysis time of every benchmark: 2026-06-01T00:00:00Z.
inline Instant BenchNow() {
  return Instant::FromUnix(1780272000);
}

inline std::string DataDir() {
  const char* env = std::getenv("OLVANTA_BENCH_DATA");
  return env != nullptr && *env ? env : "/tmp/olvanta-bench";
}

// One benchmark input: a label for the benchmark name and the file's path.
struct Source {
  std::string label;  // "ca-bundle", "deep/1000", "wide/5000"
  std::string path;
};

// The CA bundle, then deep and wide pools of 100, 500, 1,000, 2,000 and
// 5,000 certificates (500 and 5,000 show what ten times more costs).
inline std::vector<Source> Sources() {
  std::vector<Source> out{{"ca-bundle", kCaBundle}};
  for (const char* shape : {"deep", "wide"})
    for (int n : {100, 500, 1000, 2000, 5000})
      out.push_back({std::string(shape) + "/" + std::to_string(n),
                     DataDir() + "/" + shape + "-" + std::to_string(n) + ".pem"});
  return out;
}

// The file read and parsed once (per process), as the application keeps it
// after intake; null when it cannot be read or parsed.
inline std::shared_ptr<const certs::Parsed> ParsedFile(const std::string& path) {
  static std::map<std::string, std::shared_ptr<const certs::Parsed>> cache;
  auto it = cache.find(path);
  if (it != cache.end()) return it->second;
  std::shared_ptr<const certs::Parsed> parsed;
  if (auto data = certs::ReadFile(path); data.ok())
    if (auto p = certs::Parse(*data, ""); p.ok())
      parsed = std::make_shared<const certs::Parsed>(std::move(p).value());
  cache.emplace(path, parsed);
  return parsed;
}

// The one-file workspace of `source`, or an empty list after skipping the
// benchmark.
inline std::vector<certs::Input> Workspace(benchmark::State& state, const Source& source) {
  auto parsed = ParsedFile(source.path);
  if (!parsed) {
    state.SkipWithError(
        (source.path + " is missing or unreadable; scripts/bench.sh makes it").c_str());
    return {};
  }
  const std::size_t slash = source.path.find_last_of('/');
  return {certs::Input{source.path.substr(slash + 1), parsed}};
}

}  // namespace olvanta::bench
