// Conversion of a three-certificate chain, and both report writers on large
// analyses.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "certs/analysis/analysis.h"
#include "certs/convert/convert.h"
#include "certs/read/read.h"
#include "certs/report/report_html.h"
#include "certs/report/report_json.h"
#include "certs/x509/identity.h"

namespace olvanta::certs {
namespace {

// A path that cannot be opened gives empty Bytes instead of an error, because the iterator over
// the failed stream is at its end from the start. A missing fixture therefore first shows in what
// Parse makes of empty input.
Bytes ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

// The RSA chain fixture (root, intermediate, leaf and the leaf key).
struct Pool {
  Set set;
  std::string leafId;
};

// Built by the first call and kept for the whole process, so the conversion targets share one
// parsed set. BM_Convert calls it ahead of its timing loop, which keeps file reading and parsing
// out of the measured time.
const Pool& RsaChain() {
  static const Pool pool = [] {
    Pool p;
    std::vector<Input> inputs;
    // leaf.pem has to stay first: leafId below is taken from the first certificate of inputs[0],
    // and that is the certificate BM_Convert asks for.
    for (const char* f : {"leaf.pem", "inter.pem", "root.pem", "leaf.key"}) {
      auto parsed = Parse(ReadAll(std::string(OLVANTA_TESTDATA_DIR) + "/convert/rsa/" + f), "");
      // Ends the whole process, not just one benchmark, since there is no benchmark state here to
      // report the error through.
      if (!parsed.ok()) std::abort();
      inputs.push_back(Input{f, std::make_shared<const Parsed>(std::move(parsed).value())});
    }
    p.set = NewSet(inputs);
    p.leafId = CertificateID(*inputs[0].parsed->certificates[0]);
    return p;
  }();
  return pool;
}

void BM_Convert(benchmark::State& state, const char* target) {
  const Pool& pool = RsaChain();
  for (auto _ : state) {
    auto out = Convert(pool.set, pool.leafId, target, "benchmark password");
    if (!out.ok()) state.SkipWithError(out.error().Message().c_str());
    benchmark::DoNotOptimize(out);
  }
}
// The second argument only names the run (BM_Convert/pfx); the third is the target string handed
// to Convert.
BENCHMARK_CAPTURE(BM_Convert, pfx, "pfx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, p7b, "p7b")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Convert, pem_chain_key, "pem-chain-key")->Unit(benchmark::kMicrosecond);

// An analysis of `n` certificates with every list filled: names with
// characters that need escaping, SANs, one finding and one chain link per
// certificate, a key per ten certificates.
Analysis Large(int n) {
  Analysis a;
  a.tool = std::string(kToolName);
  a.generatedAt = Instant::FromUnix(1741338359);
  a.verdict = Severity::kWarning;
  a.verdictText = "Review the warnings below.";
  a.limitations.assign(kLimitations.begin(), kLimitations.end());
  Chain chain;
  chain.name = "Chain & <root>";
  chain.status = ChainStatus::kComplete;
  chain.summary = "A long chain.";
  for (int i = 0; i < n; ++i) {
    const std::string num = std::to_string(i);
    CertificateInfo c;
    // The id is 60 letters plus four digits, 64 characters in all. The digits run from 1000 (i =
    // 0) to 9999 (i = 8999) and then start again, so ids are unique only up to 9,000 certificates.
    c.id = std::string(60, 'a') + std::to_string(1000 + i % 9000);
    c.subject = "CN=host" + num + ".example.test,O=R&D \"Lab\" <" + num + ">,C=US";
    c.issuer = "CN=Intermediate CA,O=Olvanta+Tests,C=US";
    c.subjectName = "host" + num + ".example.test";
    c.issuerName = "Intermediate CA";
    c.serialNumber = "01:23:45:67:89:AB:CD:EF";
    c.notBefore = Instant::FromUnix(1735689600);
    c.notAfter = Instant::FromUnix(1893456000 + i);
    c.daysRemaining = 1700;
    // Every seventh certificate, starting with i = 0, is expiring soon. The finding below uses the
    // same test for its severity, so the two agree: n = 100 gives 15 warnings and 85 OK findings.
    c.validity = i % 7 ? Validity::kValid : Validity::kExpiringSoon;
    c.dnsNames = {"host" + num + ".example.test", "www.host" + num + ".example.test"};
    c.ipAddresses = {"192.0.2." + std::to_string(i % 256)};
    c.signatureAlgorithm = "ECDSA-SHA256";
    c.publicKeyAlgorithm = "ECDSA";
    c.keySize = 256;
    c.keyDescription = "ECDSA P-256 (256-bit)";
    c.role = "End entity";
    c.keyUsage = {"Digital signature"};
    c.extKeyUsage = {"Server authentication", "Client authentication"};
    // The lengths are those of colon-separated hex digests: 20 bytes take 40 digits and 19 colons
    // (59), 32 bytes take 64 digits and 31 colons (95).
    c.sha1 = std::string(59, 'A');
    c.sha256 = std::string(95, 'B');
    c.sources = {"bundle-" + std::to_string(i / 100) + ".pem"};
    // Copied, not moved, because the finding, key and file entries below still read c.
    a.certificates.push_back(c);
    // The link holds i, which is the position of the certificate just added to a.certificates.
    chain.links.push_back(ChainLink{static_cast<std::size_t>(i)});
    a.findings.push_back(Finding{i % 7 ? Severity::kOk : Severity::kWarning, "chain-complete",
                                 "Chain complete: " + c.subjectName,
                                 "Complete chain up to \"Root\" <provided>.", c.id});
    if (i % 10 == 0)
      a.keys.push_back(Key{std::string(64, 'c'), "ECDSA P-256 (256-bit)", "keys.pem", c.id, true});
    // Runs at the first certificate of each hundred, so each bundle name from c.sources is listed
    // once.
    if (i % 100 == 0) a.files.push_back(FileSummary{c.sources[0], Format::kPem, 100, 0, {}});
  }
  a.chains.push_back(chain);
  // Has to follow the loop, as it counts the findings collected there.
  a.counts = CountFindings(a.findings);
  return a;
}

void BM_ReportHTML(benchmark::State& state) {
  // Built before the loop, so only the writer is timed; range(0) is the Arg value, 100 or 2000
  // certificates.
  const Analysis a = Large(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto out = ReportHTML(a);
    bytes = out->size();
    benchmark::DoNotOptimize(out);
  }
  // The analysis does not change between iterations, so the last output's size stands for each of
  // them in the total.
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.counters["output_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ReportHTML)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_ReportJSON(benchmark::State& state) {
  const Analysis a = Large(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto out = ReportJSON(a);
    bytes = out->size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.counters["output_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ReportJSON)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace olvanta::certs
