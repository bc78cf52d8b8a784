// Certificates parsed per second (a typical leaf signed by an RSA CA, an
// ML-DSA-87 trust anchor, and every certificate of the system CA bundle),
// and CheckSignature per algorithm over the fixtures of tests/testdata/x509.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "certs/codec/pem.h"
#include "certs/x509/certificate.h"
#include "certs/x509/identity.h"
#include "certs/x509/signature.h"

namespace olvanta::certs {
namespace {

// Loads certificates from disk before timing starts and keeps their DER in memory, so the loops
// measure parsing, identifier computation or signature checking without file access. CertsOf feeds
// all three benchmarks, and an empty result from it makes them skip with an error instead of
// aborting the program. The capture lines at the end of each section bind one benchmark body to
// many files.
std::vector<Bytes> CertsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields no bytes and so an empty list, which callers treat as
  // unreadable. The extra parentheses stop this line from being parsed as a function declaration.
  Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<Bytes> out;
  for (codec::PemBlock& b : codec::FindPemBlocks(data))
    if (b.label == "CERTIFICATE") out.push_back(std::move(b.data));
  // Without any CERTIFICATE block the whole file is taken as one DER certificate. A PEM file with
  // only other labels lands here too, and it is left to ParseCertificate to judge it.
  if (out.empty() && !data.empty()) out.push_back(std::move(data));
  return out;
}

std::string Fixture(const char* name) {
  return std::string(OLVANTA_TESTDATA_DIR) + "/x509/certs/" + name + ".pem";
}

// One iteration parses every certificate of the file, so the time shown is per file, while the
// item rate is per certificate: 10 iterations over 140 certificates count as 1,400 items.
void BM_Parse(benchmark::State& state, const std::string& path) {
  const std::vector<Bytes> certs = CertsOf(path);
  if (certs.empty()) {
    state.SkipWithError(("cannot read " + path).c_str());
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const Bytes& der : certs) {
      auto c = ParseCertificate(der);
      if (!c.ok()) {
        // After SkipWithError the loop must be left explicitly, hence the return.
        state.SkipWithError(c.error().Message().c_str());
        return;
      }
      benchmark::DoNotOptimize(c);
      bytes += der.size();
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * certs.size()));
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  // Tells the reader how many certificates one iteration's time covers.
  state.counters["certificates"] = static_cast<double>(certs.size());
}

// The macro wraps its arguments in a lambda, so the path is built when the benchmark runs, not at
// registration.
BENCHMARK_CAPTURE(BM_Parse, LeafWithExtensions, Fixture("leaf-rsa-signed"));
BENCHMARK_CAPTURE(BM_Parse, RsaRoot, Fixture("root-rsa"));
BENCHMARK_CAPTURE(BM_Parse, MlDsa87,
                  std::string(OLVANTA_EXTERNAL_DIR) + "/lamps-mldsa-certificates/ML-DSA-87.crt");
BENCHMARK_CAPTURE(BM_Parse, SystemBundle, std::string("/etc/ssl/certs/ca-certificates.crt"));

// Parse plus the identifiers every described certificate needs.
void BM_ParseAndIdentify(benchmark::State& state) {
  // Same input as the SystemBundle run of BM_Parse, so the difference between the two rates is the
  // cost of the identifiers.
  const std::vector<Bytes> certs = CertsOf("/etc/ssl/certs/ca-certificates.crt");
  if (certs.empty()) {
    state.SkipWithError("no system CA bundle");
    return;
  }
  for (auto _ : state) {
    for (const Bytes& der : certs) {
      auto c = ParseCertificate(der);
      benchmark::DoNotOptimize(CertificateID(**c));
      benchmark::DoNotOptimize(KeyID((*c)->PublicKeyValue()));
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * certs.size()));
}
BENCHMARK(BM_ParseAndIdentify);

// One self-signature check: the certificate's own TBS, signature and key.
void BM_CheckSignature(benchmark::State& state, const std::string& path) {
  const std::vector<Bytes> certs = CertsOf(path);
  // Wrapping the read failure in a Result gives both branches one type, so a missing file and a
  // parse error share the check below. Only the first certificate of the file is used.
  auto c =
      certs.empty() ? Result<CertPtr>(Error("cannot read " + path)) : ParseCertificate(certs[0]);
  if (!c.ok()) {
    state.SkipWithError(c.error().Message().c_str());
    return;
  }
  // Refers into the object held by `c`, which has to outlive the loop.
  const Certificate& cert = **c;
  for (auto _ : state) {
    SignatureCheck r =
        CheckSignature(cert.SigAlg(), cert.TbsDer(), cert.Signature(), cert.PublicKeyValue());
    // Checked on each iteration, inside the timing; the comparison is tiny next to a public-key
    // operation.
    if (r != SignatureCheck::kOk) {
      state.SkipWithError("signature does not verify");
      return;
    }
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
}

// Every file listed here must hold a self-signed certificate, because the check uses the
// certificate's own key; one issued by another CA would end in the error above.
BENCHMARK_CAPTURE(BM_CheckSignature, Sha1Rsa2048, Fixture("sig-rsa-sha1"));
BENCHMARK_CAPTURE(BM_CheckSignature, Sha256Rsa2048, Fixture("sig-rsa-sha256"));
BENCHMARK_CAPTURE(BM_CheckSignature, Sha384Rsa3072, Fixture("sig-rsa-sha384"));
BENCHMARK_CAPTURE(BM_CheckSignature, Sha512Rsa2048, Fixture("sig-rsa-sha512"));
BENCHMARK_CAPTURE(BM_CheckSignature, Sha256RsaPss2048, Fixture("sig-rsa-pss-sha256"));
BENCHMARK_CAPTURE(BM_CheckSignature, Sha384RsaPss3072, Fixture("sig-rsa-pss-sha384"));
BENCHMARK_CAPTURE(BM_CheckSignature, Sha512RsaPss2048, Fixture("sig-rsa-pss-sha512"));
BENCHMARK_CAPTURE(BM_CheckSignature, EcdsaP224Sha256, Fixture("sig-ecdsa-p224-sha256"));
BENCHMARK_CAPTURE(BM_CheckSignature, EcdsaP256Sha1, Fixture("sig-ecdsa-p256-sha1"));
BENCHMARK_CAPTURE(BM_CheckSignature, EcdsaP256Sha256, Fixture("sig-ecdsa-p256-sha256"));
BENCHMARK_CAPTURE(BM_CheckSignature, EcdsaP384Sha384, Fixture("sig-ecdsa-p384-sha384"));
BENCHMARK_CAPTURE(BM_CheckSignature, EcdsaP521Sha512, Fixture("sig-ecdsa-p521-sha512"));
BENCHMARK_CAPTURE(BM_CheckSignature, Ed25519, Fixture("sig-ed25519"));
// These come from the external directory, not the fixtures; CertsOf takes them as PEM or as plain
// DER.
BENCHMARK_CAPTURE(BM_CheckSignature, MlDsa44,
                  std::string(OLVANTA_EXTERNAL_DIR) + "/lamps-mldsa-certificates/ML-DSA-44.crt");
BENCHMARK_CAPTURE(BM_CheckSignature, MlDsa65,
                  std::string(OLVANTA_EXTERNAL_DIR) + "/lamps-mldsa-certificates/ML-DSA-65.crt");
BENCHMARK_CAPTURE(BM_CheckSignature, MlDsa87,
                  std::string(OLVANTA_EXTERNAL_DIR) + "/lamps-mldsa-certificates/ML-DSA-87.crt");

}  // namespace
}  // namespace olvanta::certs
