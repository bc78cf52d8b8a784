// Parse on the largest inputs the reader accepts: a PEM bundle of about 6,000
// certificates just under the 8 MiB limit (from memory, and read from a file
// with ReadFile first), and a PKCS#12 file with its password.
//
// The bundle is the file named by $OLVANTA_BENCH_BUNDLE when set (which
// scripts/bench-parse.sh does, so that `openssl crl2pkcs7` reads the same
// bytes), else the system's CA bundle (/etc/ssl/certs/ca-certificates.crt)
// repeated while it stays under 8 MiB, else the reader's fixture certificates
// repeated the same way.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "certs/read/read.h"

namespace olvanta::certs {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string RepeatUnderLimit(const std::string& unit) {
  std::string s;
  if (unit.empty()) return s;
  while (s.size() + unit.size() <= kMaxFileSize)
    s += unit;
  return s;
}

struct BundleFile {
  std::string path;
  std::string text;
  bool temporary = false;
  ~BundleFile() {
    if (temporary) std::remove(path.c_str());
  }
};

const BundleFile& Bundle() {
  static const BundleFile bundle = [] {
    BundleFile b;
    if (const char* env = std::getenv("OLVANTA_BENCH_BUNDLE"); env != nullptr && *env) {
      b.path = env;
      b.text = Slurp(b.path);
      return b;
    }
    std::string unit = Slurp("/etc/ssl/certs/ca-certificates.crt");
    if (unit.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
      const std::string dir = std::string(OLVANTA_TESTDATA_DIR) + "/read/";
      unit = Slurp(dir + "leaf.pem") + Slurp(dir + "inter.pem") + Slurp(dir + "root.pem") +
             Slurp(dir + "ec-leaf.pem");
    }
    b.text = RepeatUnderLimit(unit);
    b.path = (std::filesystem::temp_directory_path() / "olvanta-parse-bench.pem").string();
    std::ofstream(b.path, std::ios::binary)
        .write(b.text.data(), static_cast<std::streamsize>(b.text.size()));
    b.temporary = true;
    return b;
  }();
  return bundle;
}

void BM_ParsePemBundle(benchmark::State& state) {
  const std::string& text = Bundle().text;
  std::size_t certs = 0;
  for (auto _ : state) {
    Result<Parsed> r = Parse(AsBytes(text), "");
    if (!r.ok()) {
      state.SkipWithError(r.error().Message().c_str());
      return;
    }
    certs = r->certificates.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["certificates"] = static_cast<double>(certs);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParsePemBundle)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadFileAndParsePemBundle(benchmark::State& state) {
  const BundleFile& b = Bundle();
  for (auto _ : state) {
    Result<Bytes> data = ReadFile(b.path);
    if (!data.ok()) {
      state.SkipWithError(data.error().Message().c_str());
      return;
    }
    Result<Parsed> r = Parse(*data, "");
    if (!r.ok()) {
      state.SkipWithError(r.error().Message().c_str());
      return;
    }
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.text.size()));
}
BENCHMARK(BM_ReadFileAndParsePemBundle)->Unit(benchmark::kMillisecond)->UseRealTime();

// OpenSSL 3's default PKCS#12 (PBES2/AES-256-CBC, HMAC-SHA-256, 2048
// iterations each): the time is mostly the three key derivations.
void BM_ParsePkcs12(benchmark::State& state) {
  const std::string data = Slurp(std::string(OLVANTA_TESTDATA_DIR) + "/read/openssl-default.p12");
  for (auto _ : state) {
    Result<Parsed> r = Parse(AsBytes(data), "Olvanta-test-1");
    if (!r.ok()) {
      state.SkipWithError(r.error().Message().c_str());
      return;
    }
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_ParsePkcs12)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace olvanta::certs
