// ML-DSA verifications per second, over the valid Wycheproof vectors of each
// parameter set (the same vectors scripts/bench-mldsa-python.py measures with
// Python's cryptography). Each iteration verifies one vector, cycling through
// all of them; items_per_second is verifications per second.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "certs/json/json.h"
#include "certs/mldsa/mldsa.h"

namespace {

using olvanta::Bytes;
using olvanta::crypto::MlDsaLevel;
namespace json = olvanta::json;

struct Vector {
  Bytes publicKey, message, signature, context;
};

Bytes Hex(const json::Value* v) {
  Bytes out;
  if (v != nullptr) olvanta::DecodeHex(v->AsString(), out);
  return out;
}

// The valid vectors of mldsa_<name>_verify_test.json; empty when the file
// cannot be read or parsed.
std::vector<Vector> ValidVectors(const std::string& name) {
  std::ifstream in(std::string(OLVANTA_EXTERNAL_DIR) + "/wycheproof/testvectors_v1/mldsa_" + name +
                   "_verify_test.json");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  olvanta::Result<json::Value> parsed = json::Value::Parse(text);
  std::vector<Vector> out;
  if (!parsed.ok()) return out;
  for (const json::Value& group : parsed->Find("testGroups")->AsArray()) {
    const Bytes publicKey = Hex(group.Find("publicKey"));
    for (const json::Value& test : group.Find("tests")->AsArray()) {
      if (test.Find("result")->AsString() != "valid") continue;
      out.push_back(
          {publicKey, Hex(test.Find("msg")), Hex(test.Find("sig")), Hex(test.Find("ctx"))});
    }
  }
  return out;
}

void BM_MlDsaVerify(benchmark::State& state, MlDsaLevel level, const std::string& name) {
  const std::vector<Vector> vectors = ValidVectors(name);
  if (vectors.empty()) {
    state.SkipWithError("cannot load the Wycheproof vectors");
    return;
  }
  std::size_t i = 0;
  for (auto _ : state) {
    const Vector& v = vectors[i];
    const bool ok =
        olvanta::crypto::MlDsaVerify(level, v.publicKey, v.message, v.signature, v.context);
    benchmark::DoNotOptimize(ok);
    if (!ok) {
      state.SkipWithError("a valid vector did not verify");
      break;
    }
    if (++i == vectors.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["vectors"] = static_cast<double>(vectors.size());
}

BENCHMARK_CAPTURE(BM_MlDsaVerify, MlDsa44, MlDsaLevel::k44, "44")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MlDsaVerify, MlDsa65, MlDsaLevel::k65, "65")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MlDsaVerify, MlDsa87, MlDsaLevel::k87, "87")->Unit(benchmark::kMicrosecond);

}  // namespace
