// PEM block location on files at the 8 MiB reading limit: a bundle of 6,000
// certificates, and inputs built to make a naive search rescan the text for
// every candidate (which would be quadratic). All should run at a similar
// rate in bytes per second.
#include <benchmark/benchmark.h>

#include <string>

#include "certs/codec/base64.h"
#include "certs/codec/pem.h"

namespace olvanta::codec {
namespace {

constexpr std::size_t kLimit = 8u << 20;

// 6,000 blocks of ~1,330 DER bytes with a comment line each: just under 8 MiB.
const std::string& Bundle() {
  static const std::string text = [] {
    std::string s;
    Bytes der(1330);
    for (int i = 0; i < 6000; ++i) {
      for (std::size_t j = 0; j < der.size(); ++j)
        der[j] = static_cast<uint8_t>(i * 31 + j * 7);
      s += "# Certificate " + std::to_string(i) + "\n";
      s += EncodePemBlock("CERTIFICATE", der);
    }
    return s;
  }();
  return text;
}

std::string Repeat(const std::string& unit, std::size_t size) {
  std::string s;
  s.reserve(size + unit.size());
  while (s.size() + unit.size() <= size)
    s += unit;
  return s;
}

void Run(benchmark::State& state, const std::string& text, std::size_t expectBlocks) {
  for (auto _ : state) {
    std::vector<PemBlock> blocks = FindPemBlocks(AsBytes(text));
    if (blocks.size() != expectBlocks) state.SkipWithError("unexpected block count");
    benchmark::DoNotOptimize(blocks);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Bundle6000(benchmark::State& state) {
  Run(state, Bundle(), 6000);
}
BENCHMARK(BM_Bundle6000)->Unit(benchmark::kMillisecond);

// Only BEGIN lines: every candidate looks for an END line that never comes.
void BM_BeginLinesWithoutEnd(benchmark::State& state) {
  static const std::string text = Repeat("-----BEGIN CERTIFICATE-----\nTUlJQ0FURQ==\n", kLimit);
  Run(state, text, 0);
}
BENCHMARK(BM_BeginLinesWithoutEnd)->Unit(benchmark::kMillisecond);

// Every block's END line carries another label: each candidate fails late.
void BM_MismatchedEndLabels(benchmark::State& state) {
  static const std::string text =
      Repeat("-----BEGIN A-----\n" + std::string(64, 'Q') + "\n-----END B-----\n", kLimit);
  Run(state, text, 0);
}
BENCHMARK(BM_MismatchedEndLabels)->Unit(benchmark::kMillisecond);

// 100,000 BEGIN lines whose ":" makes each one a header line of the others,
// one long body that fails only at its end, and one END line for all.
void BM_SharedHeaderRunAndBody(benchmark::State& state) {
  static const std::string text = [] {
    std::string s = Repeat("-----BEGIN a:b-----\n", 2u << 20);
    s += Repeat(std::string(64, 'Q') + "\n", 6u << 20);
    s += "!\n-----END a:b-----\n";
    return s;
  }();
  Run(state, text, 0);
}
BENCHMARK(BM_SharedHeaderRunAndBody)->Unit(benchmark::kMillisecond);

// Many BEGIN lines meeting one END line several MiB long.
void BM_SharedLongEndLine(benchmark::State& state) {
  static const std::string text = [] {
    std::string s = Repeat("-----BEGIN A-----\n", 2u << 20);
    s += "-----END ";
    s.append(6u << 20, 'A');
    s += "\n";
    return s;
  }();
  Run(state, text, 0);
}
BENCHMARK(BM_SharedLongEndLine)->Unit(benchmark::kMillisecond);

// "-----BEGIN " over and over on one line: never at a line start.
void BM_BeginMarkersInOneLine(benchmark::State& state) {
  static const std::string text = [] {
    std::string s = "x";
    s += Repeat("-----BEGIN ", kLimit);
    return s;
  }();
  Run(state, text, 0);
}
BENCHMARK(BM_BeginMarkersInOneLine)->Unit(benchmark::kMillisecond);

void BM_BareBase64(benchmark::State& state) {
  static const std::string text = [] {
    std::string s;
    Bytes b(48);
    for (std::size_t i = 0; i < b.size(); ++i)
      b[i] = static_cast<uint8_t>(i * 5);
    std::string line = Base64Encode(b) + "\r\n";
    return Repeat(line, kLimit);
  }();
  for (auto _ : state) {
    auto decoded = BareBase64(AsBytes(text));
    if (!decoded) state.SkipWithError("not decoded");
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BareBase64)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace olvanta::codec
